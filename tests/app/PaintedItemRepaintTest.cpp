/*
 * Checks that a repaint request sent through UpdatePaintedItem to the installed handler makes a
 * painted item paint again at the next window grab, and that other handles leave its paint count
 * alone.
 */
#include "app/PaintedItemRepaint.h"

#include "charts/drawing/DrawingHelpers.h"

#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CountingItem : public QQuickPaintedItem {
public:
    void paint(QPainter* painter) override
    {
        ++paints;
        painter->fillRect(boundingRect(), Qt::red);
    }
    int paints = 0;
};

TEST(RepaintPaintedItem, RepaintsAPaintedItemThroughUpdatePaintedItem)
{
    // Has to precede the first window, since the scene graph backend can't change once one is in
    // use.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.resize(40, 40);
    auto ownedItem = std::make_unique<CountingItem>();
    CountingItem* item = ownedItem.get();
    item->setSize(QSizeF(20, 20));
    // Sets only the visual parent; ownedItem still owns the item and, declared later, destroys it
    // before the window.
    item->setParentItem(window.contentItem());
    QQuickItem plainItem;

    window.grabWindow();
    ASSERT_EQ(item->paints, 1);
    // A grab renders the scene but reuses the item's painted content, so the count stays 1 until
    // an update is requested.
    window.grabWindow();
    EXPECT_EQ(item->paints, 1) << "nothing asked for a repaint";

    SetPaintedItemRepaintHandler(RepaintPaintedItem);
    UpdatePaintedItem(VT_HWND { &plainItem });
    UpdatePaintedItem(VT_HWND {});
    window.grabWindow();
    EXPECT_EQ(item->paints, 1) << "other items and no item change nothing";

    UpdatePaintedItem(VT_HWND { item });
    window.grabWindow();
    EXPECT_EQ(item->paints, 2);
    SetPaintedItemRepaintHandler(nullptr);
}

} // namespace
