/*
 * Lets the user pick a mark icon, a line appearance or a plain colour, and hands the result to a
 * callback. Each Choose function creates a dialog, fills it through the setters and stores an
 * onDone that reads the values back from that same dialog. The setters signal only real changes,
 * so the QML and the C++ side can both write a value without echoing it. OnClose turns the close
 * code into accepted or not, and on a refusal the caller's callback is not run.
 */
#include "app/dialogs/PickerDialogs.h"

#include "app/dialogs/CreateDialog.h"
#include "overlays/marks/IconCache.h"

#include <QHash>

#include <algorithm>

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

// The colour is converted before it is compared, because QColor equality also looks at the colour
// model: an HSL colour set twice would otherwise differ from the stored RGB one and signal again.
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
    // The limit is a distance of 0.04, compared squared to save the root. One channel off by 10 of
    // 255 gives about 0.0015 and still matches; off by 11 it gives about 0.0019 and does not.
    // Alpha plays no part.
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

// Label i must belong to icon i of getIconList, since the choice comes back as an index; so the
// labels are built by walking that list, without sorting or skipping.
QStringList CDlg_icon::iconLabels()
{
    // Names whose words do not read well as they stand.
    static const QHash<QString, QString> renamed {
        { QStringLiteral("Buoy_can"), QStringLiteral("Can buoy") },
        { QStringLiteral("Buoy_cardinal"), QStringLiteral("Cardinal buoy") },
        { QStringLiteral("Buoy_conical"), QStringLiteral("Conical buoy") },
        { QStringLiteral("Buoy_round"), QStringLiteral("Round buoy") },
        { QStringLiteral("G_pin"), QStringLiteral("Map pin") },
        { QStringLiteral("MOB"), QStringLiteral("Man overboard") },
        { QStringLiteral("Tinydot"), QStringLiteral("Tiny dot") },
        { QStringLiteral("Trackback"), QStringLiteral("Track back") },
        { QStringLiteral("X"), QStringLiteral("Cross") },
        { QStringLiteral("Name"), QStringLiteral("Name only") },
        { QStringLiteral("Notes"), QStringLiteral("Notes only") },
        { QStringLiteral("None"), QStringLiteral("No icon") },
    };
    QStringList labels;
    for (const QString& name : getIconList()) {
        // A name missing from the table falls back to itself, and its underscores then become
        // blanks.
        QString label = renamed.value(name, name);
        label.replace(QLatin1Char('_'), QLatin1Char(' '));
        labels.append(label);
    }
    return labels;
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

void ChooseIcon(QQuickItem* button, const std::string& iconName, const QColor& colour,
    std::function<void(const std::string& iconName, const QColor& colour)> chosen)
{
    // Taken once and copied into onDone, so the index is turned back into a name with the same
    // list that produced it.
    const QStringList icons = CDlg_icon::getIconList();
    CreateDialog<CDlg_icon>(VT_HWND { button, 0.0, 0.0 }, [&](CDlg_icon& picker) {
        picker.setSelectedColor(colour);
        // indexOf gives -1 for an unknown name, which max raises to 0, the first icon.
        picker.setIconIndex(std::max(0, int(icons.indexOf(QString::fromStdString(iconName)))));
        picker.onDone = [&picker, icons, chosen = std::move(chosen)](bool accepted) {
            const int index = picker.iconIndex();
            // The index is a property the QML can write, so its range is checked before the list
            // is read; an index outside it drops the answer.
            if (accepted && index >= 0 && index < icons.size())
                chosen(icons[index].toStdString(), picker.selectedColor());
        };
    });
}

void ChooseLineAppearance(
    QQuickItem* button, const LineAppearance& current, std::function<void(const LineAppearance&)> chosen)
{
    CreateDialog<CDlg_line_appearance>(VT_HWND { button, 0.0, 0.0 }, [&](CDlg_line_appearance& picker) {
        picker.setSelectedColor(current.colour);
        // The opacity travels apart from the colour: it is split off the alpha here and put back
        // in onDone, where it replaces whatever alpha the picked colour has.
        picker.setLineOpacity(current.colour.alphaF());
        picker.setLineThickness(current.width);
        picker.setLineStyle(int(current.pattern));
        picker.onDone = [&picker, chosen = std::move(chosen)](bool accepted) {
            if (!accepted)
                return;
            LineAppearance appearance;
            appearance.colour = picker.selectedColor();
            // Values from the QML are brought into range here: an opacity of 1.4 becomes 1.0, and
            // below a style of -1 becomes 0, which also keeps the unsigned pattern from wrapping
            // to a huge number.
            appearance.colour.setAlphaF(float(std::clamp(picker.lineOpacity(), 0.0, 1.0)));
            appearance.width = float(picker.lineThickness());
            appearance.pattern = std::uint32_t(std::max(0, picker.lineStyle()));
            chosen(appearance);
        };
    });
}

void ChooseColour(
    QQuickItem* button, const QColor& colour, const QString& title, std::function<void(const QColor&)> chosen)
{
    CreateDialog<CDlg_line_appearance>(VT_HWND { button, 0.0, 0.0 }, [&](CDlg_line_appearance& picker) {
        picker.SetTitle(title);
        picker.setSelectedColor(colour);
        // The negative style turns the line dialog into a plain colour picker. Opacity and
        // thickness keep their defaults and are not read back, so the callback gets the picked
        // colour with its own alpha.
        picker.setLineStyle(-1);
        picker.onDone = [&picker, chosen = std::move(chosen)](bool accepted) {
            if (accepted)
                chosen(picker.selectedColor());
        };
    });
}
