/*
 * Edits one route in place and shows figures derived from its length, the terrain heights and the
 * speed settings. Those texts are cached by UpdateStatistics, which runs at opening, on terrain
 * updates and after the settings dialog closes; the later two also emit changed so that the QML
 * reads them again. The pickers and child dialogs return through callbacks that may outlive the
 * route or this dialog, so each callback looks its target up again before using it. OnClose
 * publishes the accepted edits.
 */
#include "app/dialogs/Dlg_edit_route.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_edit_mark.h"
#include "app/dialogs/Dlg_edit_syncable.h"
#include "app/dialogs/EditDialogInstall.h"
#include "app/dialogs/HeightText.h"
#include "app/dialogs/PickerDialogs.h"
#include "app/dialogs/RouteSettingsDialog.h"
#include "core/geo/ElevationData.h"
#include "core/units/Units.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/marks/OverlayRoute.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

namespace {

LineAppearance LookOf(const COverlayRoute& route)
{
    return { route.colour, route.lineWidth, route.linePattern };
}

void SetLook(COverlayRoute& route, const LineAppearance& look)
{
    route.colour = look.colour;
    route.lineWidth = look.width;
    route.linePattern = look.pattern;
}

} // namespace

CDlg_edit_route::CDlg_edit_route(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_edit_route::Initialise(COverlayRoute& route, bool isTemplate)
{
    // Set before the statistics are computed, as UpdateStatistics does nothing without a route.
    m_route = &route;
    m_sync = CDlg_edit_syncable::AttachIn(
        *this, route, false, isTemplate,
        [this](const COverlayObject& published) {
            return m_route && CDlg_edit_syncable::IsDeletion(published, m_route, m_route);
        },
        [this] { m_route = nullptr; });
    UpdateStatistics();
}

void CDlg_edit_route::UpdateStatistics()
{
    if (!m_route || m_route->waypoints.size() < 2)
        return;
    double ascentMetres = 0.0;
    double descentMetres = 0.0;
    double highest = 0.0;
    if (m_route->GetElevationStats(ascentMetres, descentMetres, highest)) {
        ascent = HeightText(ascentMetres);
        descent = HeightText(descentMetres);
        maxElevation = HeightText(highest);
    } else {
        // hasElevation looks at this text alone, so clearing it is what marks the heights as
        // unknown. The ascent and descent texts keep their last values.
        maxElevation.clear();
    }
    const CMarkSettings& settings = MarkSettings();
    // Guards the division below; without a positive speed there is no estimate.
    if (settings.horizontalSpeed > 0.0f) {
        // For example, a length of 9000 at speed 1.5 takes 6000 s, and 300 m of ascent at 2 s per
        // metre adds 600 s, giving 6600 s before any descent.
        const double seconds = m_route->GetLength() / settings.horizontalSpeed
            + settings.ascentSecondsPerMetre * ascentMetres + settings.descentSecondsPerMetre * descentMetres;
        std::string text;
        CUnits::FormatDurationNoSeconds(seconds, text);
        estimatedTime = QString::fromStdString(text);
    } else {
        estimatedTime.clear();
    }
}

void CDlg_edit_route::OnUpdate(MZElevationData&)
{
    // The update is not inspected for whether it touches this route; the figures are simply
    // computed again.
    UpdateStatistics();
    emit changed();
}

QString CDlg_edit_route::distance() const
{
    if (!m_route)
        return {};
    std::string text;
    g_units->FormatDistanceWithUnit(static_cast<float>(m_route->ComputeLength()), text);
    return QString::fromStdString(text);
}

void CDlg_edit_route::clickedWaypoints(QQuickItem* button)
{
    if (!m_route || m_route->waypoints.empty())
        return;
    COverlayRoute* route = m_route;
    const COverlayMark& first = *route->waypoints.front();
    auto waypointTemplate = std::make_unique<COverlayMark>();
    // Only the default route's template starts with the first waypoint's name; for other routes
    // the name stays as a new mark has it.
    if (route == &MarkManager().DefaultRoute())
        waypointTemplate->name = first.name;
    waypointTemplate->iconName = first.iconName;
    waypointTemplate->colour = first.colour;
    // The template points at the route but is not added to its waypoints, so the route stays
    // unchanged until the template is applied.
    waypointTemplate->route = route;
    waypointTemplate->SetFlagWord(COverlayObject::kRouteWaypoint);
    COverlayMark* edited = waypointTemplate.get();
    // The route may go while the template is edited: it is found again by
    // its serial (the default route always stays).
    const bool isDefault = route == &MarkManager().DefaultRoute();
    const std::uint64_t serial = route->Serial();
    // The completion deletes the template; without a dialog it goes here.
    const bool opened = CreateDialog<CDlg_edit_mark>(VT_HWND { button, 0.0, 0.0 }, [&](CDlg_edit_mark& dialog) {
        // Opened as a template, so closing the mark dialog publishes nothing. If the route is
        // deleted meanwhile, that dialog closes with 1 and the completion still frees the
        // template.
        dialog.Initialise(*edited, true);
        dialog.done = [isDefault, serial, edited](int code) {
            CMarkManager& manager = MarkManager();
            COverlayRoute* still = isDefault ? &manager.DefaultRoute() : manager.FindRoute(serial);
            // Only an accept applies the template; a close with 2 discards it just as a reject
            // does.
            if (code == 0 && still)
                manager.ApplyWaypointTemplate(*still, *edited);
            delete edited;
        };
    }) != nullptr;
    if (opened)
        waypointTemplate.release();
}

void CDlg_edit_route::clickedAppearance(QQuickItem* button)
{
    if (!m_route)
        return;
    // The route may go while the picker is open, and this dialog with it.
    const QPointer<CDlg_edit_route> self(this);
    ChooseLineAppearance(button, LookOf(*m_route), [self](const LineAppearance& chosen) {
        COverlayRoute* route = self ? self->m_route : nullptr;
        if (!route)
            return;
        // The old look and modification time have to be kept before SetLook and Touch overwrite
        // them, or a reject would have nothing to go back to.
        if (self->m_sync) {
            self->m_sync->KeepLookBeforePreview(
                [before = LookOf(*route)](CSyncable& object) { SetLook(static_cast<COverlayRoute&>(object), before); });
        }
        SetLook(*route, chosen);
        route->Touch();
        route->NotifyChanged(COverlayObject::kAttributesChanged);
    });
}

void CDlg_edit_route::clickedSettings(QQuickItem* button)
{
    const QPointer<CDlg_edit_route> self(this);
    CreateDialog<CDlg_Route_Settings>(VT_HWND { button, 0.0, 0.0 }, [self](CDlg_Route_Settings& settings) {
        // The close code is ignored, so the figures are refreshed however the settings dialog
        // ends. This dialog may be gone by then, hence the guarded pointer.
        settings.onDismiss = [self](int) {
            if (!self)
                return;
            self->UpdateStatistics();
            emit self->changed();
        };
    });
}

void CDlg_edit_route::OnClose(int code)
{
    // Comes before the publishing below: on a reject this call puts the previewed look back and
    // publishes that itself, while PublishesOnClose accepts only 0 and 2.
    if (m_sync)
        m_sync->OnDialogClose(code);
    if (m_sync && m_sync->PublishesOnClose(code, IsChanged())) {
        m_route->Touch();
        m_route->NotifyChanged(COverlayObject::kGeometryChanged);
    }
    // Runs last, from a local copy, so that the completion sees the route already published and
    // may replace the member.
    if (const std::function<void(int)> call = done)
        call(code);
}

void InstallRouteEditor()
{
    InstallEditDialog<CDlg_edit_route, COverlayRoute>();
}
