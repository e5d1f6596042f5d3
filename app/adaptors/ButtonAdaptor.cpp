/*
 * Backs a QML button in both directions: values set by QML or pushed by the display item end up in
 * the same fields and reach the bindings through labelChanged or iconChanged, while a click goes
 * back to the item's OnClick.
 */
#include "app/adaptors/ButtonAdaptor.h"

#include "charts/drawing/DrawingHelpers.h"

#include <QBuffer>
#include <QPixmap>

#include <cmath>

namespace {

// A pixel ratio to divide by: only a finite positive one counts.
double UsableRatio(double ratio)
{
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

} // namespace

CButtonAdaptor_q::CButtonAdaptor_q(QQuickItem* parent)
    : CViewAdaptor_q(parent)
{ }

void CButtonAdaptor_q::AttachButton(CDisplayView::CItemButton* button)
{
    m_button = button;
    AttachDisplayItem(button);
}

void CButtonAdaptor_q::ForgetDisplayItem()
{
    // From here on a late click finds null and does nothing.
    m_button = nullptr;
    CViewAdaptor_q::ForgetDisplayItem();
}

void CButtonAdaptor_q::setColor(const QColor& colour)
{
    m_color = colour;
    emit labelChanged();
}

void CButtonAdaptor_q::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit labelChanged();
}

void CButtonAdaptor_q::setIcon(const QString& icon)
{
    m_icon = icon;
    emit iconChanged();
}

void CButtonAdaptor_q::setIconWidth(double width)
{
    m_iconWidth = width;
    emit iconChanged();
}

void CButtonAdaptor_q::onClicked()
{
    if (m_button)
        m_button->OnClick();
}

void CButtonAdaptor_q::SetLabel(const std::string& label)
{
    setLabel(QString::fromStdString(label));
}

void CButtonAdaptor_q::SetColor(const QColor& colour)
{
    // QColor made from an rgb value ignores alpha, so a half-transparent colour from the item is
    // shown opaque.
    setColor(QColor(colour.rgb()));
}

void CButtonAdaptor_q::SetIcon(const std::string& iconName, int width)
{
    // Both fields are set before the one signal, so no binding sees the new icon with the old
    // width.
    m_icon = QString::fromStdString(iconName);
    m_iconWidth = width;
    emit iconChanged();
}

void CButtonAdaptor_q::SetIcon(const QPixmap* pixmap)
{
    if (!pixmap) {
        setIcon(QString());
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap->save(&buffer, "PNG");
    m_icon = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    // The pixmap's width is in its own pixels: 96 wide with ratio 2, on a screen of ratio 1.5,
    // gives 96 / (2 * 1.5) = 32.
    m_iconWidth = pixmap->width() / (UsableRatio(pixmap->devicePixelRatio()) * UsableRatio(DevicePixelRatio()));
    emit iconChanged();
}

void CButtonAdaptor_q::SetEnabled(bool enabled)
{
    setEnabled(enabled);
}
