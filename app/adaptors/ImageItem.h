#pragma once

#include "app/adaptors/ViewAdaptor.h"
#include "displayviews/ImageWindow.h"

#include <QUrl>

// The window of a picture item, made from "qrc:/DVImageItem.qml", which
// shows `imageSource` (the theme's texture while it is empty), cropped to
// fill the item or fitted inside it.
class CImageItem : public CViewAdaptor_q, public IImageWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY imageChanged)
    Q_PROPERTY(bool fill READ fill NOTIFY fillChanged)

public:
    explicit CImageItem(QQuickItem* parent = nullptr);

    QUrl imageSource() const { return m_imageSource; }
    bool fill() const { return m_fill; }

    // A new picture at the URL already shown (a new copy over the old file)
    // is read again: the source is cleared first.
    void SetImageSource(const std::string& url) override;
    void SetFill(bool fill) override;

signals:
    void imageChanged();
    void fillChanged();

private:
    QUrl m_imageSource;
    bool m_fill = true;
};
