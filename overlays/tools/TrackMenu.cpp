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

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Another track's end this near a track's end offers to join them, in
// pixels of the chart view a track was last tapped in, times the screen's
// pixel ratio.
constexpr double kJoinRadiusPixels = 50.0;

// An action on the track, run only while it lasts.
std::function<void()> OnTrack(COverlayTrack* track, std::function<void(COverlayTrack&)> action)
{
    return [track, action = std::move(action)] {
        if (TrackManager().Contains(track))
            action(*track);
    };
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

bool Holds(const COverlayTrack& track, const CTrackSection* section)
{
    const auto& sections = track.Sections();
    return std::any_of(sections.begin(), sections.end(), [section](const auto& held) { return held.get() == section; });
}

// The track whose first point (`toStart`), else last, lies nearest to the
// point within the join radius of the chart view a track was last tapped in.
COverlayTrack* TrackToJoin(const COverlayTrack& track, const TrackPoint& point, bool toStart)
{
    const CQuickChartView* view = LastTrackChartView();
    if (!view)
        return nullptr;
    return FindJoinCandidate(TrackManager().Tracks(), track, { point.latitude, point.longitude },
        ViewPixelsInMetres(*view, kJoinRadiusPixels * DevicePixelRatio()), [toStart](const COverlayTrack& candidate) {
            std::optional<EndPosition> end;
            if (const TrackPoint* at = toStart ? candidate.GetFirstPoint() : candidate.GetLastPoint())
                end = EndPosition { at->latitude, at->longitude };
            return end;
        });
}

void JoinTracksChosen(COverlayTrack* destination, COverlayTrack* source)
{
    CTrackManager& manager = TrackManager();
    if (manager.Contains(destination) && manager.Contains(source))
        manager.JoinTracks(*destination, *source);
}

// "Join Track" at the track's ends, else "Split Track" at the chosen point.
void AddJoinOrSplit(CMenuTree& menu, COverlayTrack& track)
{
    const ChosenPoint chosen = ChosenOn(track);
    if (!chosen.section)
        return;
    COverlayTrack* self = &track;
    const auto& sections = track.Sections();
    const bool atEnd = chosen.section == sections.back().get() && chosen.index == chosen.section->Count() - 1;
    const bool atStart = chosen.section == sections.front().get() && chosen.index == 0;
    if (atEnd || atStart) {
        const TrackPoint& point = chosen.section->Point(chosen.index);
        if (COverlayTrack* other = TrackToJoin(track, point, atEnd)) {
            menu.AddFunc("Join Track", [self, other, atEnd] {
                if (atEnd)
                    JoinTracksChosen(self, other);
                else
                    JoinTracksChosen(other, self);
            });
        }
        return;
    }
    CTrackSection* section = chosen.section;
    const int index = chosen.index;
    menu.AddFunc("Split Track", OnTrack(self, [section, index](COverlayTrack& split) {
        if (Holds(split, section))
            TrackManager().SplitTrack(split, section, index);
    }));
}

// A profile handler's entry, offered only while it is installed.
void AddProfileEntry(CMenuTree& menu, const char* text, COverlayTrack* track,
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
        AddProfileEntry(menu, "Altitude Profile", &track, &ProfileRequestHandlers::showAltitude);
    if (first && first->time > 0.0)
        AddProfileEntry(menu, "Speed Profile", &track, &ProfileRequestHandlers::showSpeed);
}

void DeleteTrackAsked(COverlayTrack& track)
{
    if (DeletesWithoutAsking(track)) {
        TrackManager().DeleteTrack(track);
        return;
    }
    AskToDelete("Delete Track", FormatString("Delete Track: \"%s\".\nAre you sure?", track.name.c_str()),
        OnTrack(&track, [](COverlayTrack& asked) { TrackManager().DeleteTrack(asked); }));
}

void ShowTrackMenu(COverlayTrack& track, VT_HWND window)
{
    CTrackManager& manager = TrackManager();
    COverlayTrack* subject = &track;
    auto menu = std::make_unique<CMenuTree>(track.name, subject);
    menu->AddFunc(
        "Edit Track", OnTrack(subject, [window](COverlayTrack& edited) { edited.EditProperties(window, {}); }));
    AddProfileEntries(*menu, track);
    if (!track.locked) {
        AddJoinOrSplit(*menu, track);
        menu->AddFunc(
            "Convert to Route", OnTrack(subject, [](COverlayTrack& converted) { ConvertTrackToRoute(converted); }));
    }
    if (!manager.IsRecording() && OwnShip().source != CDataSpeedDirection::kNoSource)
        menu->AddFunc(
            "Resume Recording", OnTrack(subject, [](COverlayTrack& resumed) { TrackManager().ResumeTrack(resumed); }));
    else if (manager.IsRecording() && manager.RecordingTrack() == subject)
        menu->AddFunc("Stop Recording", [] { TrackManager().StopRecording(); });
    const bool show = !track.visible;
    menu->AddFunc(show ? "Show Track" : "Hide Track", OnTrack(subject, [show](COverlayTrack& shown) {
        shown.SetVisible(show);
        shown.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    const bool lock = !track.locked;
    menu->AddFunc(lock ? "Lock Track" : "Unlock Track", OnTrack(subject, [lock](COverlayTrack& locked) {
        locked.SetLocked(lock);
        TrackManager().MarkChanged();
    }));
    menu->AddFunc("Save Track As", OnTrack(subject, [](COverlayTrack& saved) {
        COverlayTrack* exported = &saved;
        OfferGpxSave(saved.name,
            [exported]() -> const CSyncable* { return TrackManager().Contains(exported) ? exported : nullptr; });
    }));
    menu->AddFunc("Delete Track", Appearance::kCaution, OnTrack(subject, DeleteTrackAsked));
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
