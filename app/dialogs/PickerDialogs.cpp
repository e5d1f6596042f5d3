#include "app/dialogs/PickerDialogs.h"

#include "overlays/marks/IconCache.h"

namespace {

// Stores a different value and tells so.
template <class T> bool Assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

CColourPicker::CColourPicker(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CColourPicker::setSelectedColor(const QColor& colour)
{
    // The grid's colours are HSL ones: openers read RGB.
    if (Assign(m_selectedColor, colour.isValid() ? colour.toRgb() : colour))
        emit colorchanged();
}

bool CColourPicker::isSimilar(const QColor& first, const QColor& second)
{
    if (!first.isValid() || !second.isValid())
        return false;
    const double red = double(first.redF()) - second.redF();
    const double green = double(first.greenF()) - second.greenF();
    const double blue = double(first.blueF()) - second.blueF();
    return red * red + green * green + blue * blue < 0.0016;
}

void CColourPicker::OnClose(int code)
{
    // The callback may close the opener, and so forget this dialog.
    if (const std::function<void(bool)> done = onDone)
        done(code == 0);
}

CDlg_icon::CDlg_icon(QQuickItem* parent)
    : CColourPicker(parent)
{ }

void CDlg_icon::setIconIndex(int index)
{
    if (Assign(m_iconIndex, index))
        emit namechanged();
}

QStringList CDlg_icon::getIconList()
{
    QStringList list;
    for (const std::string& name : IconNames())
        list.append(QString::fromStdString(name));
    return list;
}

CDlg_line_appearance::CDlg_line_appearance(QQuickItem* parent)
    : CColourPicker(parent)
{ }

void CDlg_line_appearance::setLineOpacity(double opacity)
{
    if (Assign(m_opacity, opacity))
        emit opacitychanged();
}

void CDlg_line_appearance::setLineThickness(double thickness)
{
    if (Assign(m_thickness, thickness))
        emit thicknesschanged();
}

void CDlg_line_appearance::setLineStyle(int style)
{
    if (Assign(m_style, style))
        emit stylechanged();
}
