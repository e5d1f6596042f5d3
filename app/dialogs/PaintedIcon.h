#pragma once

#include <QColor>
#include <QPixmap>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A mark icon drawn by name and colour (the icon cache of the marks),
// scaled into the whole item: the icon pickers show the chosen icon with it.
// A new name or colour fetches the image again; with an invalid colour the
// image stays as it was, and with no image nothing is drawn.
class CPaintedIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY iconNameChanged)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor NOTIFY colorchanged)

public:
    explicit CPaintedIcon(QQuickItem* parent = nullptr);

    QString iconName() const { return m_iconName; }
    void setIconName(const QString& name);
    QColor iconColor() const { return m_iconColor; }
    void setIconColor(const QColor& colour);

    // The image painted now; null before a valid colour was given.
    const QPixmap& Image() const { return m_image; }

    void paint(QPainter* painter) override;

public slots:
    // With a valid colour, fetches the image of the name and colour and
    // schedules a repaint.
    void updateIcon();

signals:
    void iconNameChanged();
    void colorchanged();

private:
    QString m_iconName;
    QColor m_iconColor;
    QPixmap m_image;
};
