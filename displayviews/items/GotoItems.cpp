/*
 * Shows the state of the navigation to a mark or along a route as text items, and builds the menu
 * that starts, reverses or cancels it. Data comes in through OnUpdate: an item first handles a
 * missing target or measurement, then formats numbers in the user's units and sets caption and
 * value. Some items also read the own ship directly for its speed, direction or fix time. The menu
 * entries remember serial numbers instead of pointers and look the object up again when chosen,
 * because it may be deleted while the menu is open.
 */
#include "displayviews/items/GotoItems.h"

#include "core/geo/Geodesic.h"
#include "core/geo/NoValue.h"
#include "core/geo/TableTrig.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/marks/MarkManager.h"
#include "shell/ActionSheetMenu.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace NDisplayGoto {

namespace {

constexpr std::size_t kNearbyMarks = 8;
constexpr std::size_t kNearbyRoutes = 6;
// A next waypoint this close to the own ship gives no direction.
constexpr double kNextTurnMinimum = 5.0; // metres
// Menu entries keep only the pointer to this text, so it has to outlive them, as a literal does.
constexpr const char* kRouteGone = "The route no longer exists";

// A menu of the objects, each found again by `find` and started with
// `start` when chosen (the status line says `gone` when it went), or the
// message that there are none.
template <class Object>
void ShowNearest(VT_HWND window, const std::vector<Object*>& found, const char* title, const char* noneTitle,
    const char* noneText, Object* (CMarkManager::*find)(std::uint64_t) const, void (CMarkManager::*start)(Object*),
    const char* gone)
{
    // An empty menu is never opened; the message takes its place.
    if (found.empty()) {
        MessageBoxInfo(window, noneTitle, noneText);
        return;
    }
    // A colon in a name opens no submenu.
    auto menu = std::make_unique<CActionSheetMenu>(title, nullptr);
    for (const Object* object : found) {
        // Captures the serial number, not the pointer, and searches again at the press. The text
        // `gone` is captured as a bare pointer and must stay valid as long as the menu.
        menu->AddFunc(object->name, [serial = object->Serial(), find, start, gone] {
            if (Object* still = (MarkManager().*find)(serial))
                (MarkManager().*start)(still);
            else
                SetStatusText(gone);
        });
    }
    CMenuTree::ShowPopup(std::move(menu), window);
}

void CancelNavigation(void*)
{
    MarkManager().CancelNavigation();
}

bool HasFix()
{
    return OwnShip().fixType != CDataGPSPosition::kNoFix;
}

// A fix with a measured speed, to make good.
bool HasFixAndSpeed()
{
    return HasFix() && OwnShip().HasSpeed();
}

// The distance to the target, once a fix has measured it.
std::optional<float> MeasuredDistance(const CDataGotoMark& navigation)
{
    return navigation.measured ? std::optional(navigation.distance) : std::nullopt;
}

// The number and the unit name of a distance in the user's units.
struct FormattedDistance {
    // One call fills both strings, so the unit in a caption belongs to the number in the value.
    explicit FormattedDistance(float metres) { g_units->FormatDistance(metres, number, unit); }
    std::string number;
    std::string unit;
};

// The last waypoint of the followed route, else the target.
const COverlayMark* EndMark(const CDataGotoMark& navigation)
{
    // The result is null without a route and a target, so callers test the target before they use
    // it. A route without waypoints counts as no route here.
    if (navigation.route && !navigation.route->waypoints.empty())
        return navigation.route->waypoints.back().get();
    return navigation.target;
}

// Seconds to the target, and from it to the end of the route.
double TimeToEnd(const CDataGotoMark& navigation)
{
    return navigation.GetTimeToGoVMG() + navigation.GetTimeToGo();
}

std::string Duration(double seconds)
{
    // Written as a negated comparison so that a value that is not a number gives dashes too, like
    // zero and negative times.
    if (!(seconds > 0.0))
        return "---";
    std::string text;
    CUnits::FormatDuration(seconds, text);
    return text;
}

std::string ArrivalTime(double seconds)
{
    const COverlayGPSPosition& ship = OwnShip();
    // Counts from the time of the fix, not from the computer's clock, so without a fix time there
    // is no arrival time.
    if (!(seconds > 0.0) || !ship.HasFixTime())
        return "--:--";
    std::string text;
    CUnits::FormatClockTime(ship.fixTime + seconds, text);
    return text;
}

std::string Speed(float knots)
{
    std::string text;
    g_units->FormatSpeed(knots, text);
    return text;
}

// Truncated towards zero, kept within what an int holds.
int TruncatedInt(double value)
{
    // Converting a double that an int can't hold is undefined, so the value is limited first.
    return static_cast<int>(std::clamp(std::trunc(value), -1e9, 1e9));
}

// One entry of the coming-up list: distance, when measured, and name, then
// the comment in brackets on a line of its own; nothing for a mark without
// a name.
void AddComingUpEntry(const COverlayMark& mark, std::optional<float> metres, std::string& text, int& lines)
{
    if (mark.name.empty())
        return;
    // The break goes before an entry, so the text neither starts nor ends with one.
    if (!text.empty())
        text += '\n';
    if (metres) {
        std::string distance;
        g_units->FormatDistanceWithUnit(*metres, distance);
        text += distance + ": ";
    }
    text += mark.name;
    // Counts text lines, not entries: a mark with a comment takes two.
    ++lines;
    if (!mark.comment.empty()) {
        text += "\n(" + mark.comment + ")";
        ++lines;
    }
}

// The target and the waypoints after it along the followed route; "?" when
// the target is neither the first waypoint nor the end of a leg.
std::string ComingUpAlongRoute(const CDataGotoMark& navigation)
{
    COverlayRoute& route = *navigation.route;
    const std::vector<COverlayRoute::Leg>& legs = route.Legs();
    std::string text;
    int lines = 0;
    // A running total from the ship. With 300 m to the first waypoint and legs of 500 and 700 m,
    // the entries show 300, 800 and 1500 m. Unmeasured, it stays empty and the entries show names
    // alone.
    std::optional<float> metres = MeasuredDistance(navigation);
    std::size_t leg = 0;
    // The first waypoint ends no leg in the search below, so it is listed here, and the loop then
    // starts with the end of the first leg.
    if (!route.waypoints.empty() && navigation.target == route.waypoints.front().get()) {
        AddComingUpEntry(*navigation.target, metres, text, lines);
        // A route of a single waypoint has no legs, and front() below needs one.
        if (legs.empty())
            return text;
        if (metres)
            *metres += static_cast<float>(legs.front().length);
    } else {
        const auto found = std::find_if(
            legs.begin(), legs.end(), [&](const COverlayRoute::Leg& each) { return each.end == navigation.target; });
        if (found == legs.end())
            return "?";
        // The target is the end of this leg, so the loop lists it first with the measured
        // distance, and later legs add their lengths.
        leg = static_cast<std::size_t>(found - legs.begin());
    }
    while (true) {
        // A waypoint without a name adds no line, but its leg still counts in the distances after
        // it.
        AddComingUpEntry(*legs[leg].end, metres, text, lines);
        if (++leg == legs.size())
            break;
        if (metres)
            *metres += static_cast<float>(legs[leg].length);
        // Tested only after a whole entry, so a name is never cut off from its comment, and the
        // text can run past the limit.
        if (lines >= ComingUp::kMaxLines)
            break;
    }
    return text;
}

} // namespace

// The entries depend on the navigation at the moment the menu is built: reversing needs a followed
// route, cancelling a target.
void AddMenus(CActionSheetMenu& menu, VT_HWND window)
{
    menu.AddFunc("Goto Mark...", [window] { GotoNearbyMark(window); });
    menu.AddFunc("Follow Route...", [window] { FollowNearbyRoute(window); });
    const CDataGotoMark& navigation = MarkManager().Navigation();
    if (const COverlayRoute* route = navigation.route) {
        // The route may go while the menu is open, so it is found again by its number.
        menu.AddFunc("Reverse Route", [serial = route->Serial()] {
            if (COverlayRoute* still = MarkManager().FindRoute(serial))
                still->Reverse();
            else
                SetStatusText(kRouteGone);
        });
    }
    if (navigation.target)
        menu.AddVoid("Cancel Navigation", CancelNavigation, Appearance::kPlain);
}

void GotoNearbyMark(VT_HWND window)
{
    const COverlayGPSPosition& ship = OwnShip();
    // The pointers are used only while the menu is being built; the entries hold serial numbers.
    std::vector<COverlayMark*> marks;
    MarkManager().FindNearestMarks(ship.latitude, ship.longitude, kNearbyMarks, marks);
    ShowNearest(window, marks, "Goto Mark", "No Marks", "No marks have been created", &CMarkManager::FindMark,
        &CMarkManager::GotoMark, "The mark no longer exists");
}

void FollowNearbyRoute(VT_HWND window)
{
    const COverlayGPSPosition& ship = OwnShip();
    std::vector<COverlayRoute*> routes;
    MarkManager().FindNearestRoutes(ship.latitude, ship.longitude, kNearbyRoutes, routes);
    ShowNearest(window, routes, "Follow Route", "No Routes", "No routes have been created", &CMarkManager::FindRoute,
        &CMarkManager::FollowRoute, kRouteGone);
}

// Gives the shorter way round, from -180 to 180 degrees, with the arrow on the side to turn to.
// Bearing 10 and direction 350 differ by -340, which becomes 20 and "20°>"; the other way round
// gives "<20°". No turn shows as "0°>", and a half turn keeps the sign of the difference.
std::string FormatTurn(float bearing, float direction)
{
    int turn = TruncatedInt(static_cast<double>(bearing) - direction);
    // The integer division takes off further whole turns: 541 becomes 541 - 360 - 360 = -179.
    if (turn > 180)
        turn = turn - 360 - ((turn - 181) / 360) * 360;
    else if (turn < -180)
        turn = turn + 360 + ((-181 - turn) / 360) * 360;
    const std::string degrees = FormatString("%d°", std::abs(turn));
    return turn < 0 ? "<" + degrees : degrees + ">";
}

CGotoTextItemWithMenu::CGotoTextItemWithMenu(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemText(settings, pageWindow, true)
{ }

void CGotoTextItemWithMenu::addMenus(CActionSheetMenu& menu, VT_HWND window)
{
    AddMenus(menu, window);
}

CGotoTextItem::CGotoTextItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
    const std::string& caption, const std::string& detail)
    : CGotoTextItemWithMenu(settings, pageWindow)
{
    SetCaption(caption, detail);
}

// True tells the caller to stop, as the item has been emptied. The given caption replaces one that
// may still name the previous target; a null caption leaves it as it is.
bool CGotoTextItem::EmptyWithoutTarget(const CDataGotoMark& navigation, const char* caption)
{
    if (navigation.target)
        return false;
    if (caption)
        SetCaption(caption, {});
    SetValue({});
    return true;
}

// Works like EmptyWithoutTarget for a target to which no distance has been measured yet; here an
// empty caption leaves the present one.
bool CGotoTextItem::EmptyUnmeasured(const CDataGotoMark& navigation, const std::string& caption)
{
    if (navigation.measured)
        return false;
    if (!caption.empty())
        SetCaption(caption, {});
    SetValue({});
    return true;
}

Distance::Distance(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Dist to WP")
{ }

void Distance::OnUpdate(CDataGotoMark& navigation)
{
    // The order matters: the second caption reads the target's name, and is only put together once
    // the first test has found a target.
    if (EmptyWithoutTarget(navigation, "Dist to WP") || EmptyUnmeasured(navigation, "Dist: " + navigation.target->name))
        return;
    const FormattedDistance distance(navigation.distance);
    SetCaption("Dist: " + navigation.target->name, distance.unit);
    SetValue(distance.number);
}

Bearing::Bearing(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Bearing to WP")
{ }

void Bearing::OnUpdate(CDataGotoMark& navigation)
{
    if (EmptyWithoutTarget(navigation, "Bearing to WP"))
        return;
    SetCaption(navigation.target->name + " bears", g_units->GetBearingSuffix());
    std::string bearing;
    g_units->FormatBearing(navigation.bearing, bearing);
    SetValue(bearing);
}

Angle::Angle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Turn")
{ }

void Angle::OnUpdate(CDataGotoMark& navigation)
{
    // The value follows at the next direction.
    m_bearing = navigation.bearing;
    // The caption changes at once, so for a moment it can name the new target above the old angle.
    SetCaption(navigation.target ? "Turn to " + navigation.target->name : "Turn", {});
}

void Angle::OnUpdate(CDataSpeedDirection& motion)
{
    // Either missing part empties the value, but only when a direction update comes in.
    if (!IsValidAngle(m_bearing) || motion.source == CDataSpeedDirection::kNoSource) {
        SetValue({});
        return;
    }
    SetValue(FormatTurn(m_bearing, motion.GetDirection()));
}

CrossTrack::CrossTrack(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "X-Track")
{ }

void CrossTrack::OnUpdate(CDataGotoMark& navigation)
{
    if (EmptyWithoutTarget(navigation) || EmptyUnmeasured(navigation))
        return;
    const FormattedDistance distance(std::fabs(navigation.crossTrack));
    SetCaption("X-Track", distance.unit);
    // The sign becomes the side of the arrow and the number is the bare size: -30 m shows "<"
    // before the number for 30 m. Zero gets the arrow behind it.
    SetValue(navigation.crossTrack < 0.0f ? "<" + distance.number : distance.number + ">");
}

EstTimeToGo::EstTimeToGo(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Time to WP")
{ }

void EstTimeToGo::OnUpdate(CDataGotoMark& navigation)
{
    if (EmptyWithoutTarget(navigation, "Time to WP"))
        return;
    SetCaption("Time: " + navigation.target->name, {});
    // No test for a measurement is made here; a time that is not above zero shows as dashes.
    SetValue(Duration(navigation.GetTimeToGoVMG()));
}

EstTimeOfArrival::EstTimeOfArrival(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "ETA Next WP")
{ }

void EstTimeOfArrival::OnUpdate(CDataGotoMark& navigation)
{
    if (EmptyWithoutTarget(navigation, "ETA Next WP"))
        return;
    SetCaption("ETA: " + navigation.target->name, {});
    SetValue(ArrivalTime(navigation.GetTimeToGoVMG()));
}

DistanceToEnd::DistanceToEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Dist to End")
{ }

void DistanceToEnd::OnUpdate(CDataGotoMark& navigation)
{
    // EndMark gives a mark only when there is a target or a route with waypoints, so the target
    // test has to come first.
    if (EmptyWithoutTarget(navigation, "Dist to End")
        || EmptyUnmeasured(navigation, "Dist: " + EndMark(navigation)->name))
        return;
    // The way to the target plus the rest of the route behind it; the caption names the mark where
    // that sum ends.
    const FormattedDistance distance(navigation.distance + navigation.distanceAfterTarget);
    SetCaption("Dist: " + EndMark(navigation)->name, distance.unit);
    SetValue(distance.number);
}

EstTimeToEnd::EstTimeToEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Time to End")
{ }

void EstTimeToEnd::OnUpdate(CDataGotoMark& navigation)
{
    if (EmptyWithoutTarget(navigation, "Time to ..."))
        return;
    SetCaption("Time: " + EndMark(navigation)->name, {});
    SetValue(Duration(TimeToEnd(navigation)));
}

ETAatEnd::ETAatEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "ETA at End")
{ }

void ETAatEnd::OnUpdate(CDataGotoMark& navigation)
{
    if (EmptyWithoutTarget(navigation, "ETA at End"))
        return;
    SetCaption("ETA: " + EndMark(navigation)->name, {});
    SetValue(ArrivalTime(TimeToEnd(navigation)));
}

VMGParallelLeg::VMGParallelLeg(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "VMG // Leg", CUnits::kSpeedUnits[g_units->speedUnit].name)
{ }

void VMGParallelLeg::OnUpdate(CDataGotoMark& navigation)
{
    // The caption names no mark and was set with the unit in the constructor, so only the value is
    // emptied.
    if (!navigation.target || !HasFixAndSpeed()) {
        SetValue({});
        return;
    }
    const COverlayGPSPosition& ship = OwnShip();
    const UnitVector& direction = ship.selectedDirection;
    // The direction vector's part along the leg scales the speed, so travelling across the leg
    // gives about zero.
    SetValue(Speed(ship.GetSpeed() * navigation.GetSpeedAlongLeg(direction.east, direction.north)));
}

VMGtoMark::VMGtoMark(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "VMG to WP", CUnits::kSpeedUnits[g_units->speedUnit].name)
{ }

void VMGtoMark::OnUpdate(CDataGotoMark& navigation)
{
    if (!navigation.target || !HasFixAndSpeed()) {
        SetValue({});
        return;
    }
    const COverlayGPSPosition& ship = OwnShip();
    const UnitVector& direction = ship.selectedDirection;
    // The dot product of the travel direction and the direction to the target. Heading north at 6
    // knots with the target at 60 degrees gives a factor of 0.5 and 3 knots; moving away makes it
    // negative.
    const float towards = direction.north * navigation.toTargetY + direction.east * navigation.toTargetX;
    SetValue(Speed(ship.GetSpeed() * towards));
}

NextTurn::NextTurn(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Turn After WP")
{ }

// The turn is measured from the ship's present position and direction to the mark after the
// target, not from the target itself.
void NextTurn::OnUpdate(CDataGotoMark& navigation)
{
    const COverlayGPSPosition& ship = OwnShip();
    if (!navigation.next || !navigation.frame.IsSet() || !HasFix() || ship.source == CDataSpeedDirection::kNoSource) {
        SetValue({});
        return;
    }
    double latitude = 0.0, longitude = 0.0;
    // The boat's position is held as x and y in the navigation's frame, while the geodesic needs
    // latitude and longitude; this is why an unset frame empties the item above.
    navigation.frame.FromXY(navigation.boatX, navigation.boatY, latitude, longitude);
    double metres = 0.0, azimuth = 0.0;
    GeodesicDistanceAndBearing(
        latitude, longitude, navigation.next->latitude, navigation.next->longitude, metres, azimuth);
    // Keeps the last turn on display instead of emptying it, as a bearing over so short a distance
    // would jump about.
    if (!(metres > kNextTurnMinimum))
        return;
    const double radians = azimuth * std::numbers::pi / 180.0;
    // The azimuth goes in as its north part (cosine), then its east part (sine).
    const float bearing = TableAtan2Deg(static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)));
    SetValue(FormatTurn(bearing, ship.GetDirection()));
}

WaypointName::WaypointName(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "Waypoint")
{ }

void WaypointName::OnUpdate(CDataGotoMark& navigation)
{
    SetValue(navigation.target ? navigation.target->name : std::string());
}

PercentageToEnd::PercentageToEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CGotoTextItem(settings, pageWindow, "% Along Route")
{ }

void PercentageToEnd::OnUpdate(CDataGotoMark& navigation)
{
    const double length = navigation.target && navigation.route ? navigation.route->GetLength() : 0.0;
    // The length is 0 without a target or route, so this test covers those cases and keeps the
    // division below away from zero.
    if (!(length > 1.0) || !navigation.measured) {
        SetValue({});
        return;
    }
    // Given a position instead of a velocity, the function yields how far along the leg the boat
    // is, counted from the target and negative before it.
    const double along
        = navigation.GetSpeedAlongLeg(static_cast<float>(navigation.boatX), static_cast<float>(navigation.boatY));
    const double remaining = navigation.distanceAfterTarget - along;
    // With a length of 2000 m, 500 m after the target and the boat 300 m short of it, 800 m remain
    // and 60% shows. Fractions are cut off, and the result is not held between 0 and 100.
    SetValue(FormatString("%d%%", TruncatedInt((length - remaining) / length * 100.0)));
}

ComingUp::ComingUp(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemMultilineText(settings, pageWindow, false)
{
    SetValue("Coming up...");
}

void ComingUp::OnUpdate(CDataGotoMark& navigation)
{
    if (!navigation.target) {
        SetValue("Coming up...");
        return;
    }
    // A followed route lists the target and what comes after it; without one only the target is
    // shown, and a target without a name leaves the text empty.
    if (navigation.route) {
        SetValue(ComingUpAlongRoute(navigation));
        return;
    }
    std::string text;
    int lines = 0;
    AddComingUpEntry(*navigation.target, MeasuredDistance(navigation), text, lines);
    SetValue(text);
}

} // namespace NDisplayGoto
