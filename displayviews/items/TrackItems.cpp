/*
 * Shows figures of a recorded track as text items and gives menus and buttons that control the
 * recording. A statistic asks the track manager for the current track in its constructor and later
 * receives tracks through OnUpdate; both ways end in ValueOf, where each kind picks and formats
 * its figure. The buttons pass through Refresh after a click and on manager updates, and Show runs
 * only when the recording state has changed. That state is read from the track manager each time,
 * and a button remembers only what it last showed.
 */
#include "displayviews/items/TrackItems.h"

#include "core/geo/GeoTables.h"
#include "core/units/Units.h"
#include "shell/ActionSheetMenu.h"

#include <QColor>

#include <optional>

namespace NDisplayTrack {

namespace {

constexpr int kIconWidth = 24;

std::string Duration(double seconds)
{
    std::string text;
    CUnits::FormatDuration(seconds, text);
    return text;
}

// Expects knots, so a speed in metres per second has to be converted first, as SpeedOf does.
std::string Speed(double knots)
{
    std::string text;
    g_units->FormatSpeed(static_cast<float>(knots), text);
    return text;
}

// Empty without a speed.
std::string SpeedOf(const std::optional<double>& metresPerSecond)
{
    // A speed of 5 m/s becomes about 9.72 knots before it is formatted. Testing the optional first
    // keeps a missing speed from being shown as zero.
    return metresPerSecond ? Speed(*metresPerSecond * kKnotsPerMetrePerSecond) : std::string();
}

// The ascent or the descent; "---" while the altitudes give none.
std::string Climb(const COverlayTrack& track, bool ascending)
{
    // One call delivers all three figures; the highest point is received only because the call
    // requires it.
    double ascent = 0.0;
    double descent = 0.0;
    double highest = 0.0;
    // Returning here keeps the initial zeros from appearing as a measured climb of 0.
    if (!track.GetAscentDescent(ascent, descent, highest))
        return "---";
    std::string text;
    g_units->FormatHeight(static_cast<float>(ascending ? ascent : descent), text);
    return text;
}

} // namespace

CTrackTextItemWithMenu::CTrackTextItemWithMenu(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemText(settings, pageWindow, true)
{ }

void CTrackTextItemWithMenu::addMenus(CActionSheetMenu& menu, VT_HWND)
{
    // Read once, so the label and the presence of the resume entry agree within one menu.
    const bool recording = TrackManager().IsRecording();
    menu.AddFunc(recording ? "Stop Logging" : "Start Logging", [] { TrackManager().StartStopRecording(); });
    if (!recording)
        menu.AddFunc("Resume Logging", [] { TrackManager().ResumeRecording(); });
}

// Sets the caption but no value: ValueOf is still pure virtual while this constructor runs, so the
// derived constructor has to ask for the first value.
CTrackStatistic::CTrackStatistic(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
    const std::string& caption, const std::string& unitName)
    : Listener<COverlayTrack>(0)
    , CTrackTextItemWithMenu(settings, pageWindow)
{
    SetCaption(caption, unitName);
}

void CTrackStatistic::OnUpdate(COverlayTrack& track)
{
    SetValue(ValueOf(track));
}

void CTrackStatistic::ShowCurrentTrack()
{
    // Going through OnUpdate gives the first value the same formatting as later ones.
    TrackManager().ForCurrentTrack([this](COverlayTrack& track) { OnUpdate(track); });
}

// ShowCurrentTrack is called in the body of the kind's own constructor, where the object already
// counts as an Item and ValueOf reaches that kind's override. Moving the call into the base
// constructor would break this.
#define OSTREL_TRACK_STATISTIC_CONSTRUCTOR(Item, caption, unitName)                                                    \
    Item::Item(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)                               \
        : CTrackStatistic(settings, pageWindow, caption, unitName)                                                     \
    {                                                                                                                  \
        ShowCurrentTrack();                                                                                            \
    }

// The unit name must match the formatter used in the kind's ValueOf, for example HeightUnitName
// with FormatHeight. The three durations pass an empty name.
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(Distance, "Distance", DistanceUnitName())
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(MovingTime, "Moving Time", "")
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(ElapsedTime, "Elapsed", "")
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(StoppedTime, "Time stopped", "")
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(AverageSpeedMoving, "Moving Avg", SpeedUnitName())
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(AverageSpeedOverall, "Track Avg", SpeedUnitName())
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(MaxSpeed, "Max Speed", SpeedUnitName())
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(Ascent, "Ascent", HeightUnitName())
OSTREL_TRACK_STATISTIC_CONSTRUCTOR(Descent, "Descent", HeightUnitName())

#undef OSTREL_TRACK_STATISTIC_CONSTRUCTOR

std::string Distance::ValueOf(COverlayTrack& track) const
{
    std::string text;
    g_units->FormatDistanceLargeUnit(static_cast<float>(track.GetDistanceToNow()), text);
    return text;
}

std::string MovingTime::ValueOf(COverlayTrack& track) const
{
    return Duration(track.GetMovingTime());
}

std::string ElapsedTime::ValueOf(COverlayTrack& track) const
{
    return Duration(track.GetElapsedTime());
}

std::string StoppedTime::ValueOf(COverlayTrack& track) const
{
    return Duration(track.GetStoppedTime());
}

std::string AverageSpeedMoving::ValueOf(COverlayTrack& track) const
{
    return SpeedOf(track.GetMovingAverageSpeed());
}

std::string AverageSpeedOverall::ValueOf(COverlayTrack& track) const
{
    return SpeedOf(track.GetAverageSpeed());
}

std::string MaxSpeed::ValueOf(COverlayTrack& track) const
{
    return SpeedOf(track.GetMaxSpeed());
}

// Ascent and Descent differ only in the flag given to Climb, so a track without usable altitudes
// gives "---" for both.
std::string Ascent::ValueOf(COverlayTrack& track) const
{
    return Climb(track, true);
}

std::string Descent::ValueOf(COverlayTrack& track) const
{
    return Climb(track, false);
}

// Show is pure virtual at this point, so each button calls Refresh in its own constructor instead.
// When nothing is being recorded, the field starts as true, Refresh reads false, and the
// difference makes it call Show(false).
CLoggingButton::CLoggingButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemButton(settings, pageWindow)
    , Listener<CTrackManager>(0)
    // The first refresh always shows the state.
    , m_shownRecording(!TrackManager().IsRecording())
{ }

void CLoggingButton::OnUpdate(CTrackManager&)
{
    Refresh();
}

void CLoggingButton::Refresh()
{
    const bool recording = TrackManager().IsRecording();
    if (recording == m_shownRecording)
        return;
    // Stored before Show, so a nested Refresh in the same state would return at once.
    m_shownRecording = recording;
    Show(recording);
}

StartStopButton::StartStopButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CLoggingButton(settings, pageWindow)
{
    Refresh();
}

void StartStopButton::OnClick()
{
    TrackManager().StartStopRecording();
    // Relabels the button without waiting for an update from the manager. If such an update has
    // already done so, this call finds no difference and does nothing.
    Refresh();
}

void StartStopButton::Show(bool recording)
{
    SetLabel(recording ? "Stop Logging" : "Start Logging");
    // fromRgba reads the value as alpha, red, green, blue, so the leading FF in both constants
    // makes the colour opaque.
    SetColor(QColor::fromRgba(recording ? kRecordingColour : kStoppedColour));
    SetIcon(recording ? "qrc:/stop_recording.svg" : "qrc:/record.svg", kIconWidth);
}

ResumeButton::ResumeButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CLoggingButton(settings, pageWindow)
{
    SetLabel("Resume Logging");
    Refresh();
}

void ResumeButton::OnClick()
{
    // The same call is made under either label; the button does not choose between resuming and
    // pausing itself.
    TrackManager().ResumeRecording();
    Refresh();
}

void ResumeButton::Show(bool recording)
{
    // Only the label and icon follow the state here; unlike StartStopButton, this button sets no
    // colour.
    SetLabel(recording ? "Pause Logging" : "Resume Logging");
    SetIcon(recording ? "qrc:/pause.svg" : "qrc:/resume.svg", kIconWidth);
}

} // namespace NDisplayTrack
