// The context menu of a track, opened on one of its sections.

#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/QuickChartView.h"
#include "core/geo/ElevationData.h"
#include "core/text/StringUtils.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/tools/ProfileRequests.h"
#include "overlays/tools/SheetActions.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/RouteConversion.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackSection.h"
#include "shell/ActionSheetMenu.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Another track's end this near a track's end offers to join them, in
// pixels of the chart view a track was last tapped in, times the screen's
// pixel ratio.
constexpr double kTrackJoinRadiusPixels = 50.0;

constexpr const char* kTrackGone = "The track no longer exists";

// An action on the track, found again by its serial when chosen.
std::function<void()> OnTrack(const COverlayTrack& track, std::function<void(COverlayTrack&)> action)
{
    return OnFound<COverlayTrack>(
        track.Serial(), [](std::uint64_t serial) { return TrackManager().FindTrack(serial); }, kTrackGone,
        std::move(action));
}

// The section and point the active tool inspects on the track, the point
// kept within the section; none, and point 0, when it inspects none of it.
struct ChosenPoint {
    CTrackSection* section = nullptr;
    int index = 0;
};

ChosenPoint ChosenOn(const COverlayTrack& track)
{
    const COverlayTool* tool = COverlayTool::Active();
    CTrackSection* section = tool ? tool->EditedTrackSection() : nullptr;
    if (!section || section->Owner() != &track || section->Count() == 0)
        return {};
    return { section, std::clamp(tool->InspectedPointIndex(), 0, section->Count() - 1) };
}

// The track whose first point (`toStart`), else last, lies nearest to the
// point within the join radius of the chart view a track was last tapped in.
COverlayTrack* TrackToJoin(const COverlayTrack& track, const TrackPoint& point, bool toStart)
{
    const CQuickChartView* view = LastTrackChartView();
    if (!view)
        return nullptr;
    return FindJoinCandidate(TrackManager().Tracks(), track, { point.latitude, point.longitude },
        ViewPixelsInMetres(*view, kTrackJoinRadiusPixels * DevicePixelRatio()),
        [toStart](const COverlayTrack& candidate) {
            std::optional<EndPosition> end;
            if (const TrackPoint* at = toStart ? candidate.GetFirstPoint() : candidate.GetLastPoint())
                end = EndPosition { at->latitude, at->longitude };
            return end;
        });
}

void JoinTracksChosen(std::uint64_t destinationSerial, std::uint64_t sourceSerial)
{
    CTrackManager& manager = TrackManager();
    COverlayTrack* destination = manager.FindTrack(destinationSerial);
    COverlayTrack* source = manager.FindTrack(sourceSerial);
    if (destination && source)
        manager.JoinTracks(*destination, *source);
    else
        SetStatusText(kTrackGone);
}

// "Join Track" at the track's ends, else "Split Track" at the chosen point.
void AddJoinOrSplit(CMenuTree& menu, COverlayTrack& track)
{
    const ChosenPoint chosen = ChosenOn(track);
    if (!chosen.section)
        return;
    const auto& sections = track.Sections();
    const bool atEnd = chosen.section == sections.back().get() && chosen.index == chosen.section->Count() - 1;
    const bool atStart = chosen.section == sections.front().get() && chosen.index == 0;
    if (atEnd || atStart) {
        const TrackPoint& point = chosen.section->Point(chosen.index);
        if (COverlayTrack* other = TrackToJoin(track, point, atEnd)) {
            menu.AddFunc("Join Track", [self = track.Serial(), other = other->Serial(), atEnd] {
                if (atEnd)
                    JoinTracksChosen(self, other);
                else
                    JoinTracksChosen(other, self);
            });
        }
        return;
    }
    const int index = chosen.index;
    menu.AddFunc("Split Track", OnTrack(track, [section = chosen.section->Serial(), index](COverlayTrack& split) {
        if (const CTrackSection* held = split.FindSection(section))
            TrackManager().SplitTrack(split, held, index);
    }));
}

// A profile handler's entry, offered only while it is installed.
void AddProfileEntry(CMenuTree& menu, const char* text, const COverlayTrack& track,
    std::function<void(COverlayTrack&)> ProfileRequestHandlers::*handler)
{
    if (!(ProfileRequests().*handler))
        return;
    menu.AddFunc(text, OnTrack(track, [handler](COverlayTrack& profiled) {
        if (const auto& show = ProfileRequests().*handler)
            show(profiled);
    }));
}

// "Altitude Profile" with the terrain store for a track whose first or last
// point has an altitude; "Speed Profile" for one whose first point has a time.
void AddProfileEntries(CMenuTree& menu, COverlayTrack& track)
{
    const TrackPoint* first = track.GetFirstPoint();
    const TrackPoint* last = track.GetLastPoint();
    if (MZElevationData::Shared() && ((first && first->ShowsAltitude()) || (last && last->ShowsAltitude())))
        AddProfileEntry(menu, "Altitude Profile", track, &ProfileRequestHandlers::showAltitude);
    if (first && first->time > 0.0)
        AddProfileEntry(menu, "Speed Profile", track, &ProfileRequestHandlers::showSpeed);
}

void DeleteTrackAsked(COverlayTrack& track)
{
    if (DeletesWithoutAsking(track)) {
        TrackManager().DeleteTrack(track);
        return;
    }
    AskToDelete("Delete Track", FormatString("Delete Track: \"%s\".\nAre you sure?", track.name.c_str()),
        OnTrack(track, [](COverlayTrack& asked) { TrackManager().DeleteTrack(asked); }));
}

void ShowTrackMenu(COverlayTrack& track, VT_HWND window)
{
    CTrackManager& manager = TrackManager();
    auto menu = std::make_unique<CMenuTree>(track.name, &track);
    menu->AddFunc("Edit Track", OnTrack(track, [window](COverlayTrack& edited) { edited.EditProperties(window, {}); }));
    AddProfileEntries(*menu, track);
    if (!track.locked) {
        AddJoinOrSplit(*menu, track);
        menu->AddFunc(
            "Convert to Route", OnTrack(track, [](COverlayTrack& converted) { ConvertTrackToRoute(converted); }));
    }
    if (!manager.IsRecording() && OwnShip().source != CDataSpeedDirection::kNoSource)
        menu->AddFunc(
            "Resume Recording", OnTrack(track, [](COverlayTrack& resumed) { TrackManager().ResumeTrack(resumed); }));
    else if (manager.IsRecording() && manager.RecordingTrack() == &track)
        menu->AddFunc("Stop Recording", [] { TrackManager().StopRecording(); });
    const bool show = !track.visible;
    menu->AddFunc(show ? "Show Track" : "Hide Track", OnTrack(track, [show](COverlayTrack& shown) {
        shown.SetVisible(show);
        shown.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    const bool lock = !track.locked;
    menu->AddFunc(lock ? "Lock Track" : "Unlock Track", OnTrack(track, [lock](COverlayTrack& locked) {
        locked.SetLocked(lock);
        TrackManager().MarkChanged();
    }));
    menu->AddFunc("Save Track As", OnTrack(track, [](COverlayTrack& saved) {
        OfferGpxSave(
            saved.name, [serial = saved.Serial()]() -> const CSyncable* { return TrackManager().FindTrack(serial); });
    }));
    menu->AddFunc("Delete Track", Appearance::kCaution, OnTrack(track, DeleteTrackAsked));
    CMenuTree::ShowPopup(std::move(menu), window);
}

} // namespace

void CTrackSection::onMenuDown(VT_HWND window)
{
    if (COverlayTrack* track = Owner()) {
        SetSheetWindow(window);
        ShowTrackMenu(*track, window);
    }
}
