/*
 * Holds a picture's URL and fill flag for QML; setting the same URL again announces an empty
 * source in between, because bindings skip unchanged values.
 */
#include "app/adaptors/ImageItem.h"

#include <QString>

CImageItem::CImageItem(QQuickItem* parent)
    : CViewAdaptor_q(parent)
{ }

void CImageItem::SetImageSource(const std::string& url)
{
    const QUrl source(QString::fromStdString(url));
    if (source == m_imageSource && !source.isEmpty()) {
        m_imageSource.clear();
        emit imageChanged();
    }
    m_imageSource = source;
    emit imageChanged();
}

void CImageItem::SetFill(bool fill)
{
    m_fill = fill;
    emit fillChanged();
}
