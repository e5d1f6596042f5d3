/*
 * Fills and drives the dialog that edits one track. Initialise binds the track, attaches the
 * shared editing part and takes the altitude texts once, while the other statistics are formatted
 * from the track whenever their property is read. A callback given to the shared part sets m_track
 * to null, and from then on those getters return empty text. A look chosen in the picker is
 * written to the track immediately, with the earlier look handed to the shared part first.
 */
#include "app/dialogs/Dlg_edit_track.h"

#include "app/dialogs/Dlg_edit_syncable.h"
#include "app/dialogs/EditDialogInstall.h"
#include "app/dialogs/HeightText.h"
#include "app/dialogs/PickerDialogs.h"
#include "core/geo/GeoTables.h"
#include "core/units/Units.h"
#include "overlays/tracks/OverlayTrack.h"

#include <QPointer>

#include <optional>
#include <string>

namespace {

QString SpeedText(double metresPerSecond)
{
    std::string text;
    // The formatter is fed knots, so a speed of 10 metres per second goes in as about 19.4.
    g_units->FormatSpeedWithUnit(static_cast<float>(metresPerSecond * kKnotsPerMetrePerSecond), text);
    return QString::fromStdString(text);
}

QString DurationText(double seconds)
{
    std::string text;
    CUnits::FormatDuration(seconds, text);
    return QString::fromStdString(text);
}

// Empty without a speed.
QString SpeedText(const std::optional<double>& metresPerSecond)
{
    return metresPerSecond ? SpeedText(*metresPerSecond) : QString();
}

// LookOf and SetLook must cover the same fields: the look kept before a preview is read by one and
// written back by the other, so a field missing from either would not be restored.
LineAppearance LookOf(const COverlayTrack& track)
{
    return { track.colour, track.width, track.pattern };
}

void SetLook(COverlayTrack& track, const LineAppearance& look)
{
    track.colour = look.colour;
    track.width = look.width;
    track.pattern = look.pattern;
}

} // namespace

CDlg_edit_track::CDlg_edit_track(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_edit_track::Initialise(COverlayTrack& track, bool isTemplate)
{
    // A distance of 0 stands for statistics not yet computed, so a track whose distance really is
    // 0 is computed again at each opening.
    if (track.cachedDistance == 0.0)
        track.cachedDistance = track.ComputeStatistics(track.movingTime, track.maxSpeed);
    m_track = &track;
    // In the first callback the order of the tests matters: m_track may already be null, and the
    // kind must be known before the cast to CTrackSection.
    m_sync = CDlg_edit_syncable::AttachIn(
        *this, track, false, isTemplate,
        [this](const COverlayObject& published) {
            // A section of the track goes with the track's deletion.
            return m_track && published.Kind() == COverlayObject::kTrackSection
                && static_cast<const CTrackSection&>(published).Owner() == m_track
                && published.ChangeState() == COverlayObject::kDeleted && m_track->deleted;
        },
        [this] { m_track = nullptr; });
    double ascentMetres = 0.0;
    double descentMetres = 0.0;
    double highest = 0.0;
    // For the template, or when the track yields no altitudes, the three texts stay empty. They
    // are plain copies taken here, so later changes to the track do not reach them.
    if (!isTemplate && track.GetAscentDescent(ascentMetres, descentMetres, highest)) {
        ascent = HeightText(ascentMetres);
        descent = HeightText(descentMetres);
        maxElevation = HeightText(highest);
    }
}

QString CDlg_edit_track::distance() const
{
    if (!m_track)
        return {};
    std::string text;
    g_units->FormatDistanceWithUnit(static_cast<float>(m_track->GetDistanceToNow()), text);
    return QString::fromStdString(text);
}

QString CDlg_edit_track::elapsed() const
{
    return m_track ? DurationText(m_track->GetElapsedTime()) : QString();
}

QString CDlg_edit_track::timeMoving() const
{
    return m_track ? DurationText(m_track->GetMovingTime()) : QString();
}

QString CDlg_edit_track::avgSpeed() const
{
    return m_track ? SpeedText(m_track->GetAverageSpeed()) : QString();
}

QString CDlg_edit_track::avgSpeedMoving() const
{
    return m_track ? SpeedText(m_track->GetMovingAverageSpeed()) : QString();
}

QString CDlg_edit_track::maxSpeed() const
{
    return m_track ? SpeedText(m_track->GetMaxSpeed()) : QString();
}

void CDlg_edit_track::clickedAppearance(QQuickItem* button)
{
    if (!m_track)
        return;
    // The track may go while the picker is open, and this dialog with it.
    const QPointer<CDlg_edit_track> self(this);
    ChooseLineAppearance(button, LookOf(*m_track), [self](const LineAppearance& chosen) {
        // Both cases end here: the dialog deleted while the picker was open, or still present with
        // its track dropped.
        COverlayTrack* track = self ? self->m_track : nullptr;
        if (!track)
            return;
        // The earlier look has to be captured before SetLook below overwrites it. It is kept as a
        // function that writes that look into whichever object it is given, which must be a
        // COverlayTrack for the cast to hold.
        if (self->m_sync) {
            self->m_sync->KeepLookBeforePreview(
                [before = LookOf(*track)](CSyncable& object) { SetLook(static_cast<COverlayTrack&>(object), before); });
        }
        SetLook(*track, chosen);
        track->Touch();
        track->NotifyChanged(COverlayObject::kAttributesChanged);
    });
}

void CDlg_edit_track::OnClose(int code)
{
    if (m_sync)
        m_sync->OnDialogClose(code);
    if (m_sync && m_sync->PublishesOnClose(code, IsChanged())) {
        m_track->Touch();
        m_track->NotifyChanged(COverlayObject::kGeometryChanged);
    }
    // Called through a copy, because the callee may replace the member or delete the dialog, and a
    // std::function must outlive its own call.
    if (const std::function<void(int)> call = done)
        call(code);
}

void InstallTrackEditor()
{
    InstallEditDialog<CDlg_edit_track, COverlayTrack>();
}
