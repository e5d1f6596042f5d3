/*
 * Edits one mark in place: the QML reads and writes the mark through the properties, while the
 * attached common item handles the shared fields, the object's disappearance and the undo of a
 * previewed look. Initialise has to come first, and the mark pointer turns null as soon as the
 * object goes, so the accessors test it. Edits are not announced field by field; OnClose publishes
 * them together, after the common item has dealt with a reject.
 */
#include "app/dialogs/Dlg_edit_mark.h"

#include "app/dialogs/Dlg_edit_syncable.h"
#include "app/dialogs/EditDialogInstall.h"
#include "app/dialogs/PickerDialogs.h"
#include "app/dialogs/StoredText.h"
#include "core/geo/Longitude.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "overlays/marks/OverlayRoute.h"

#include <QPointer>

#include <cmath>

namespace {

// The text as a position of the user's format; false, with the outputs
// untouched, for a text the format rejects or a position off the globe.
bool ParsePosition(const std::string& text, double& latitude, double& longitude)
{
    double lat = 0.0;
    double lon = 0.0;
    if (!g_units->positionFormat->Parse(text.c_str(), lat, lon))
        return false;
    // A latitude of exactly 90 passes and 90.5 is rejected, but a longitude is never too large:
    // 190 is accepted and becomes -170.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0)
        return false;
    latitude = lat;
    longitude = NormalizedLongitude(lon);
    return true;
}

// A radius typed by the user: not a number, or negative, is 0.
float RadiusOrZero(double metres)
{
    return std::isfinite(metres) && metres > 0.0 ? static_cast<float>(metres) : 0.0f;
}

QString WholeMetres(float metres)
{
    // Rounds for display only, so a stored 12.6 shows as 13.
    return QString::number(static_cast<double>(metres), 'f', 0);
}

} // namespace

CDlg_edit_mark::CDlg_edit_mark(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_edit_mark::Initialise(COverlayMark& mark, bool isTemplate)
{
    m_mark = &mark;
    // A waypoint also goes when its route is deleted. A mark without a route passes null in the
    // second test, which then matches no publication.
    m_sync = CDlg_edit_syncable::AttachIn(
        *this, mark, mark.IsWaypoint(), isTemplate,
        [this](const COverlayObject& published) {
            return m_mark
                && (CDlg_edit_syncable::IsDeletion(published, m_mark, m_mark)
                    || CDlg_edit_syncable::IsDeletion(published, m_mark->route, m_mark->route));
        },
        [this] { m_mark = nullptr; });
    emit changed();
    emit show();
}

QString CDlg_edit_mark::position()
{
    if (!m_mark)
        return {};
    std::string text;
    g_units->positionFormat->Format(m_mark->latitude, m_mark->longitude, text);
    // Kept so that setPosition and validate_position can recognise the text that was shown.
    // Formatting may round, and parsing that text back could move a mark nobody edited.
    m_positionText = text;
    return QString::fromStdString(text);
}

void CDlg_edit_mark::setPosition(const QString& text)
{
    const std::string utf8 = text.toStdString();
    if (!m_mark || utf8 == m_positionText)
        return;
    double latitude = 0.0;
    double longitude = 0.0;
    if (!ParsePosition(utf8, latitude, longitude))
        return;
    m_mark->latitude = latitude;
    m_mark->longitude = longitude;
    // The coordinates are plain assignments; storing the text is what records the edit as a change
    // of the dialog.
    Store(m_positionText, utf8);
}

void CDlg_edit_mark::setPositionValid(bool valid)
{
    if (valid == m_positionValid)
        return;
    m_positionValid = valid;
    emit validity_changed();
}

void CDlg_edit_mark::validate_position(const QString& text)
{
    const std::string utf8 = text.toStdString();
    double latitude = 0.0;
    double longitude = 0.0;
    setPositionValid(utf8 == m_positionText || ParsePosition(utf8, latitude, longitude));
}

bool CDlg_edit_mark::enableAlarms() const
{
    // The proximity radius alone decides, because save_alarms never leaves it smaller than the
    // anchor radius. Alarms enabled with both radii 0 therefore read back as disabled.
    return m_mark && m_mark->proximityRadius != 0.0f;
}

QString CDlg_edit_mark::anchorAlarm() const
{
    return m_mark ? WholeMetres(m_mark->anchorRadius) : QString();
}

QString CDlg_edit_mark::proxAlarm() const
{
    return m_mark ? WholeMetres(m_mark->proximityRadius) : QString();
}

QString CDlg_edit_mark::link() const
{
    return m_mark ? QString::fromStdString(m_mark->link) : QString();
}

void CDlg_edit_mark::setLink(const QString& text)
{
    if (m_mark)
        Store(m_mark->link, ObjectFileText(text));
}

void CDlg_edit_mark::save_alarms(bool enable, double inner, double outer)
{
    if (!m_mark)
        return;
    float anchor = enable ? RadiusOrZero(inner) : 0.0f;
    float proximity = enable ? RadiusOrZero(outer) : 0.0f;
    // With inner 50 and outer 20 the proximity radius becomes 2 * 50 + 1000 = 1100; with both at
    // 50 it stays 50.
    if (anchor > proximity)
        proximity = 2.0f * anchor + 1000.0f;
    m_mark->anchorRadius = anchor;
    m_mark->proximityRadius = proximity;
}

void CDlg_edit_mark::clickedIcon(QQuickItem* button)
{
    if (!m_mark)
        return;
    // The mark may go while the picker is open, and this dialog with it.
    const QPointer<CDlg_edit_mark> self(this);
    ChooseIcon(button, m_mark->iconName, m_mark->colour, [self](const std::string& iconName, const QColor& colour) {
        COverlayMark* mark = self ? self->m_mark : nullptr;
        if (!mark)
            return;
        if (self->m_sync) {
            // Has to run before SetIcon, while the mark still has its old look. The undo assigns
            // the fields directly, so it drops the icon's pixmap itself.
            self->m_sync->KeepLookBeforePreview([iconName = mark->iconName, colour = mark->colour](CSyncable& object) {
                auto& before = static_cast<COverlayMark&>(object);
                before.iconName = iconName;
                before.colour = colour;
                before.DropIconPixmap();
            });
        }
        mark->SetIcon(iconName, colour);
    });
}

void CDlg_edit_mark::OnClose(int code)
{
    if (m_sync)
        m_sync->OnDialogClose(code);
    // A true result implies that the object is still there, so m_mark can be used without another
    // test. For a waypoint the route is touched and published as well, since its geometry includes
    // the mark.
    if (m_sync && m_sync->PublishesOnClose(code, IsChanged())) {
        if (COverlayRoute* route = m_mark->route) {
            route->Touch();
            route->NotifyChanged(COverlayObject::kGeometryChanged);
        }
        m_mark->Touch();
        m_mark->NotifyChanged(COverlayObject::kGeometryChanged);
    }
    // The local copy keeps the callable alive while it runs, even if the member is replaced
    // meanwhile.
    if (const std::function<void(int)> call = done)
        call(code);
}

void InstallMarkEditor()
{
    InstallEditDialog<CDlg_edit_mark, COverlayMark>();
}
