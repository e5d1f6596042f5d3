/*
 * Formats race start data into the text of display items and lets buttons change that data.
 * Publications, and for the start timer also a heartbeat, reach an item's OnUpdate or OnHeartbeat,
 * which sets its value. The axis items share one path: UpdateAxis compares the current axis with
 * the one in the caption and rebuilds the caption only on a difference. Both line bias items
 * measure the line with LineGeometry and word the result with Bias. The buttons write into the
 * shared current record, publish it so that listening items follow, then save it.
 */
#include "displayviews/items/RaceItems.h"

#include "core/geo/LocalFrame.h"
#include "core/geo/TableTrig.h"
#include "core/text/StringUtils.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/race/RaceDialogs.h"
#include "shell/ActionSheetMenu.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace NDisplayRace {

namespace {

const char* const kDegree = "\xC2\xB0";

// The countdown item refreshes once a second.
constexpr std::int32_t kTimerTicks = 10;

// An angle brought into -180..180 degrees.
float Folded(float degrees)
{
    // One turn is added or taken at most, which is enough for the difference of two bearings in
    // 0..360: 350 - 10 = 340 becomes -20.
    if (degrees > 180.0f)
        degrees -= 360.0f;
    if (degrees < -180.0f)
        degrees += 360.0f;
    return degrees;
}

// The start line measured from its right end to its left end.
struct LineGeometry {
    explicit LineGeometry(const CDataStartLine& line)
        : endsSet(IsValidPosition(line.leftLatitude, line.leftLongitude)
            && IsValidPosition(line.rightLatitude, line.rightLongitude))
    {
        // With an end missing, usable stays false and squareWind stays kNoAngle, so callers can
        // test either.
        if (!endsSet)
            return;
        CLocalFrame frame;
        // The right end is the origin, so the left end's coordinates are already the vector from
        // right to left.
        frame.Init(line.rightLatitude, line.rightLongitude);
        frame.ToXY(line.leftLatitude, line.leftLongitude, east, north);
        const double length = std::hypot(east, north);
        // The lower limit also keeps a zero length out of the divisions below. For a left end due
        // west of the right end the bearing is 270, and a quarter clockwise from it is north: a
        // wind from north is square to that line.
        usable
            = length >= CDataDistanceToStart::kMinimumLineLength && length <= CDataDistanceToStart::kMaximumLineLength;
        // The line's bearing from right to left turned a quarter clockwise.
        if (usable)
            squareWind = TableAtan2Deg(static_cast<float>(-east / length), static_cast<float>(north / length));
    }

    const bool endsSet;
    bool usable = false;
    double east = 0.0; // metres of the left end from the right end
    double north = 0.0;
    float squareWind = kNoAngle; // degrees; a wind from here is square to the line
};

// "<12.3 m<5°" when the left end lies `metres` further (upwind or along the
// axis), ">12.3 m>5°" when the right end does, with the angle from square
// turned to match; an angle clamped at 0 when `clampAngle`.
std::string Bias(float angle, double metres, bool clampAngle)
{
    // Chosen before the sign is dropped below; afterwards metres is no longer negative and the
    // side would be lost.
    const char side = metres < 0.0 ? '>' : '<';
    if (metres < 0.0) {
        // Angle and distance change sign together, as both are now told from the right end: -5
        // degrees and -12.3 m become 5 and 12.3 behind '>'.
        angle = -angle;
        metres = -metres;
    }
    // Clamped only after the turn, so that it applies to the angle as shown: 5 degrees with a
    // negative distance becomes -5 and then 0.
    if (clampAngle)
        angle = std::max(angle, 0.0f);
    std::string distance;
    g_units->FormatDistanceWithUnit(static_cast<float>(metres), distance);
    return FormatString("%c%s%c%.0f%s", side, distance.c_str(), side, angle, kDegree);
}

// Opens the start timer's dialog at the window.
void AddTimerSettings(CActionSheetMenu& menu, VT_HWND window)
{
    // The window is captured by value, since the entry may run after this function's parameter is
    // gone.
    menu.AddFunc("Timer Settings", [window] { CDataStartTimer::showSettingsDialog(window); });
}

std::string Duration(double seconds)
{
    std::string text;
    CUnits::FormatDuration(seconds, text);
    return text;
}

} // namespace

CTimerItem::CTimerItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemText(settings, pageWindow, true)
{ }

void CTimerItem::addMenus(CActionSheetMenu& menu, VT_HWND window)
{
    AddTimerSettings(menu, window);
}

CTimerButton::CTimerButton(
    CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const std::string& label)
    : CItemButton(settings, pageWindow)
{
    SetLabel(label);
}

void CTimerButton::addMenus(CActionSheetMenu& menu, VT_HWND window)
{
    AddTimerSettings(menu, window);
}

// The caption is not built here: Caption and UpdateAxis are virtual, and a derived class's
// overrides are not reached while its base is being constructed. CAxisKindSettings calls
// UpdateAxis once the whole item exists.
CAxisTextItem::CAxisTextItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
    std::string captionPrefix, std::string detail)
    : CItemText(settings, pageWindow, true)
    , Listener<CUnits>(0)
    , Listener<CDataStartLine>(0)
    , m_captionPrefix(std::move(captionPrefix))
    , m_detail(std::move(detail))
{ }

void CAxisTextItem::addMenus(CActionSheetMenu& menu, VT_HWND window)
{
    menu.AddFunc("Set Axis", [window] { ShowAxisSettingsDialog(window); });
}

void CAxisTextItem::OnUpdate(CUnits&)
{
    UpdateAxis();
}

void CAxisTextItem::OnUpdate(CDataStartLine&)
{
    UpdateAxis();
}

void CAxisTextItem::UpdateAxis()
{
    RefreshCaption();
}

bool CAxisTextItem::RefreshCaption()
{
    const float axis = CDataStartLine::Current().axis;
    // An exact comparison suits here, as m_axis is a plain copy of the value seen last and not a
    // computed one.
    if (axis == m_axis)
        return false;
    m_axis = axis;
    // Cleared first, so an axis that is not valid leaves the caption with the prefix alone.
    m_axisText.clear();
    if (IsValidAngle(axis))
        g_units->FormatBearingWithSuffix(axis, m_axisText);
    // Comes after the formatting, because Caption reads m_axisText.
    SetCaption(Caption(), m_detail);
    return true;
}

std::string CAxisTextItem::Caption() const
{
    return m_captionPrefix + m_axisText;
}

void CAxisTextItem::ShowAngleFromAxis(float angle, bool valid)
{
    if (valid) {
        // Folding gives the shorter way round: an angle of 5 with the axis at 350 is -345, shown
        // as "+015"; an angle of 338 gives "-012".
        const float turn = Folded(angle - CDataStartLine::Current().axis);
        // The sign is written apart from the digits, which come from the absolute value. Adding
        // 0.4999 before the cut rounds to the nearest degree, with a half going down: 12.5 gives
        // 012.
        SetValue(FormatString("%c%03d", turn < 0.0f ? '-' : '+', static_cast<int>(std::fabs(turn) + 0.4999f)));
    } else {
        SetValue("---");
    }
    // The value above uses the current axis, so the caption is checked too, in case the axis
    // changed without a publication.
    UpdateAxis();
}

DisplayStartTimer::DisplayStartTimer(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CTimerItem(settings, pageWindow)
    , Listener<CDataStartTimer>(0)
    , CHeartbeat::Counter(kTimerTicks)
{
    // m_shown begins as Countdown, so a countdown already running keeps this caption until another
    // state has been shown.
    SetCaption("Time till start", {});
    SyncToClock(1);
}

void DisplayStartTimer::OnUpdate(CDataStartTimer& timer)
{
    Refresh(timer);
}

void DisplayStartTimer::OnHeartbeat()
{
    // A heartbeat brings no timer with it, so the current one is read.
    Refresh(CDataStartTimer::Current());
}

void DisplayStartTimer::Refresh(const CDataStartTimer& timer)
{
    if (!timer.HasStart()) {
        // m_shown remembers the caption in place, which is set only when the state changes and not
        // at every refresh.
        if (m_shown != Shown::NoStart) {
            SetCaption("Time till start", {});
            SetValue("---");
            m_shown = Shown::NoStart;
        }
        return;
    }
    // Read once, so the choice of state and the duration shown rest on the same moment.
    const double now = HeartbeatNow();
    const double toGo = timer.timeOfStart - now;
    // The very moment of the start already counts as passed.
    if (toGo > 0.0) {
        if (m_shown != Shown::Countdown) {
            SetCaption("Time to start", {});
            m_shown = Shown::Countdown;
        }
        SetValue(Duration(toGo));
        return;
    }
    if (m_shown != Shown::Passed) {
        SetCaption("Time since start", {});
        m_shown = Shown::Passed;
    }
    std::string passed = "+";
    passed += Duration(now - timer.timeOfStart);
    SetValue(passed);
}

DisplayStartDistance::DisplayStartDistance(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CTimerItem(settings, pageWindow)
    , Listener<CDataDistanceToStart>(0)
{
    SetCaption("Distance to Line", {});
}

void DisplayStartDistance::OnUpdate(CDataDistanceToStart& distance)
{
    if (!distance.distanceValid) {
        // Only the value is emptied; the caption keeps the unit it had last.
        SetValue({});
        return;
    }
    std::string number;
    std::string unit;
    g_units->FormatDistance(static_cast<float>(distance.distance), number, unit);
    // The unit comes out of the same formatting as the number, so the two are set together at each
    // update.
    SetCaption("Distance to Line", unit);
    SetValue(number);
}

DisplayStartEarly::DisplayStartEarly(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CTimerItem(settings, pageWindow)
    , Listener<CDataDistanceToStart>(0)
{
    SetCaption("ETA Early/Late", {});
}

void DisplayStartEarly::OnUpdate(CDataDistanceToStart& distance)
{
    if (!distance.marginValid) {
        SetValue({});
        return;
    }
    // A margin of exactly zero counts as late and shows "+0".
    const bool late = distance.margin >= 0.0;
    SetCaption(late ? "Late (s)" : "Early (s)", {});
    // A negative number brings its own minus, so only the late format adds a sign: 12.4 gives
    // "+12", -12.4 gives "-12".
    SetValue(FormatString(late ? "+%.0f" : "%.0f", distance.margin));
}

// The two member pointers select which end of the line the button writes, so one OnClick serves
// both sides.
CPingButton::CPingButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
    const std::string& label, double CDataStartLine::*latitude, double CDataStartLine::*longitude)
    : CTimerButton(settings, pageWindow, label)
    , m_latitude(latitude)
    , m_longitude(longitude)
{ }

void CPingButton::OnClick()
{
    const COverlayGPSPosition& ship = OwnShip();
    // A lost fix keeps its last position, which would spoil the line.
    if (ship.fixType == CDataGPSPosition::kNoFix || !ship.HasPosition()) {
        SetStatusText("No position fix: start line end not set");
        return;
    }
    CDataStartLine& line = CDataStartLine::Current();
    line.*m_latitude = ship.latitude;
    line.*m_longitude = ship.longitude;
    // Published only after both coordinates are in place, as the axis items and the wind bias item
    // recompute from the line during this call.
    Listener<CDataStartLine>::Publish(line);
    CDataStartLine::SaveSettings();
}

DisplayStartPingRight::DisplayStartPingRight(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CPingButton(settings, pageWindow, "Ping Right", &CDataStartLine::rightLatitude, &CDataStartLine::rightLongitude)
{ }

DisplayStartPingLeft::DisplayStartPingLeft(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CPingButton(settings, pageWindow, "Ping Left", &CDataStartLine::leftLatitude, &CDataStartLine::leftLongitude)
{ }

DisplayStartCountdown::DisplayStartCountdown(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CTimerButton(settings, pageWindow, "Start")
{ }

void DisplayStartCountdown::OnClick()
{
    CDataStartTimer& timer = CDataStartTimer::Current();
    // Minutes become seconds on the heartbeat clock, the one the timer item subtracts: a period of
    // 5 puts the start 300 seconds ahead. Each press starts the period afresh.
    timer.timeOfStart = HeartbeatNow() + timer.periodMinutes * 60.0;
    Listener<CDataStartTimer>::Publish(timer);
    CDataStartTimer::SaveSettings();
}

TrueWind_from_axis::TrueWind_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : Listener<CDataTrueWind>(0)
    , CAxisTextItem(settings, pageWindow, "True Wind vs ")
{ }

void TrueWind_from_axis::OnUpdate(CDataTrueWind& wind)
{
    ShowAngleFromAxis(wind.instant.direction, true);
}

Heading_from_axis::Heading_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : Listener<CDataSpeedDirection>(0)
    , CAxisTextItem(settings, pageWindow, "Heading vs ")
{ }

void Heading_from_axis::OnUpdate(CDataSpeedDirection& motion)
{
    // A heading of 900 or more counts as no heading.
    ShowAngleFromAxis(motion.dampedHeading, motion.dampedHeading < 900.0f);
}

Line_Bias_from_axis::Line_Bias_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CAxisTextItem(settings, pageWindow, "Start Line vs ")
{ }

void Line_Bias_from_axis::UpdateAxis()
{
    // The result is not used: the line or the units may have changed while the axis did not, so
    // the value is worked out every time.
    RefreshCaption();
    const CDataStartLine& line = CDataStartLine::Current();
    const LineGeometry geometry(line);
    if (!geometry.endsSet)
        return;
    if (!geometry.usable) {
        SetValue("---");
        return;
    }
    float sine = 0.0f;
    float cosine = 0.0f;
    TableSinCosDeg(line.axis, sine, cosine);
    // The line's vector projected on the axis, positive when the left end lies further along it.
    // With the axis at 0 and the left end 50 m west and 20 m north of the right end, this is 20 m.
    // The square bearing is then about 22 degrees, so the text has '<' and 22.
    const double along = cosine * geometry.north + sine * geometry.east;
    SetValue(Bias(Folded(geometry.squareWind - line.axis), along, false));
}

Line_Bias_from_wind::Line_Bias_from_wind(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemText(settings, pageWindow, false)
    , Listener<CDataTrueWind>(0)
    , Listener<CDataStartLine>(0)
{
    // Takes over the line as it stands at creation, without waiting for the next publication.
    OnUpdate(CDataStartLine::Current());
}

void Line_Bias_from_wind::OnUpdate(CDataStartLine& line)
{
    SetCaption("Start Line vs True Wind", {});
    const LineGeometry geometry(line);
    // Stored before the test for missing ends, so a line that lost an end also loses its angle and
    // the next wind update shows "---". Until then the old value stays.
    m_squareWind = geometry.squareWind;
    if (!geometry.endsSet)
        return;
    m_lineEast = geometry.east;
    m_lineNorth = geometry.north;
    if (!geometry.usable)
        SetValue("---");
}

void Line_Bias_from_wind::OnUpdate(CDataTrueWind& wind)
{
    if (!IsValidAngle(m_squareWind)) {
        SetValue("---");
        return;
    }
    const CDataTrueWind::Record& instant = wind.instant;
    // The wind direction's components times the line's vector: positive when the left end lies
    // further upwind. With components east 0 and north 1, a left end 12 m to the north gives 12.
    const double upwind = instant.directionEast * m_lineEast + instant.directionNorth * m_lineNorth;
    // For a left end due west the square wind is 0, and a wind from 350 gives 0 - 350, folded to
    // 10, on the left side. Angle and distance should agree in sign, so the clamp matters near
    // square, where rounding could leave a small negative angle.
    SetValue(Bias(Folded(m_squareWind - instant.direction), upwind, true));
}

CDispAxis::CDispAxis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CAxisTextItem(settings, pageWindow, {})
{ }

void CDispAxis::UpdateAxis()
{
    // RefreshCaption also renews the axis text, so the value needs setting only when it reports a
    // change.
    if (RefreshCaption())
        SetValue(AxisText());
}

std::string CDispAxis::Caption() const
{
    // Fixed, because this item shows the axis as its value; the prefix given to the base is empty.
    return "Course Axis";
}

COG_from_axis::COG_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : Listener<CDataSpeedDirection>(0)
    , CAxisTextItem(settings, pageWindow, "COG vs ")
{ }

void COG_from_axis::OnUpdate(CDataSpeedDirection& motion)
{
    // Here a negative course is refused too, besides values from 900 up.
    ShowAngleFromAxis(motion.gpsCourse, motion.gpsCourse >= 0.0f && motion.gpsCourse < 900.0f);
}

CDispVMGAlongAxis::CDispVMGAlongAxis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CAxisTextItem(settings, pageWindow, "VMG to ", CUnits::kSpeedUnits[g_units->speedUnit].name)
    , Listener<CDataSpeedDirection>(0)
{ }

void CDispVMGAlongAxis::UpdateAxis()
{
    // The sine and cosine are kept between motion updates and looked up again only for a changed
    // axis. They start as those of axis 0.
    if (RefreshCaption())
        TableSinCosDeg(Axis(), m_axisSine, m_axisCosine);
}

void CDispVMGAlongAxis::OnUpdate(CDataSpeedDirection& motion)
{
    // Must come before the projection, so that the sine and cosine belong to the current axis.
    UpdateAxis();
    if (!motion.HasSpeed()) {
        SetValue("---");
        return;
    }
    const UnitVector& direction = motion.selectedDirection;
    // The share of the speed that goes along the axis, from -1 to 1 for a unit vector. With the
    // axis at 0, moving towards 60 degrees gives 0.5, so a speed of 6 shows as 3; moving towards
    // 180 gives -6.
    const float along = m_axisCosine * direction.north + m_axisSine * direction.east;
    std::string text;
    g_units->FormatSpeed(motion.GetSpeed() * along, text);
    SetValue(text);
}

} // namespace NDisplayRace
