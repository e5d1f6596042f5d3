/*
 * Repaints through a checked cast, which also ignores a null pointer.
 */
#include "app/PaintedItemRepaint.h"

#include <QQuickPaintedItem>

void RepaintPaintedItem(QObject* item)
{
    if (auto* painted = qobject_cast<QQuickPaintedItem*>(item))
        painted->update();
}
