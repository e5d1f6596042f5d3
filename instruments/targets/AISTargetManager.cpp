/*
 * Keeps the store of AIS targets and decides which of them endanger the own ship. A decoded
 * message finds or creates its target, is applied by type, and then has directions derived and,
 * while there is an own fix, its closest approach tested before the change is announced. Own-ship
 * fixes supply the local frame and velocity those tests share, so they must be set before any test
 * runs. The heartbeat ages silent targets, and an XML list can add names and types for vessels not
 * yet heard. Alerts are keyed by MMSI, with a flag on the target telling whether one is active.
 */
#include "instruments/targets/AISTargetManager.h"

#include "core/clock/ProgramClock.h"
#include "core/geo/GeoTables.h"
#include "core/geo/NoValue.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/PersistantData.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "core/xml/XmlNode.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "instruments/sentences/NMEASource.h"
#include "instruments/targets/TargetMark.h"
#include "shell/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

// Settings "CAISTargetManager".
class CAISTargetManager::Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("CAISTargetManager")
    { }

    void Transfer() override
    {
        // Looks the settings up at each transfer rather than keeping a reference. The quoted names
        // are the stored keys, so renaming one loses the value a user has saved under it.
        CAISSettings& s = AISTargets().settings;
        TransferFloat("alarm_distance", s.alarmDistance);
        TransferFloat("cpa_classB_distance", s.cpaClassBDistance);
        TransferFloat("alarm_time", s.alarmTime);
        TransferFloat("min_closing_velocity_knots", s.minClosingVelocityKnots);
        TransferBool("alarm_beep", s.alarmBeep);
        TransferBool("record_tracks", s.recordTracks);
        TransferBool("show_ais_range_ring", s.showRangeRing);
        TransferBool("enable_settings", s.enableSettings);
    }
};

// The settings page "AIS Settings": no menu entries of its own.
class CAISTargetManager::SettingsPage final : public CGlobalSettingsType {
public:
    SettingsPage()
        : CGlobalSettingsType("AIS Settings", 80)
    { }

    // No entry in the settings menu.
    bool addMenu(CMenuTree*, const std::string&, VT_HWND) override { return true; }
    void showDialog(VT_HWND window) override { MessageBoxInfo(window, "Stub", "AIS Settings is not implemented"); }
};

namespace {

using CNEMA_AIS::AISMessage;

struct StatusRow {
    const char* text;
    QColor colour;
};

// Navigational status 0 to 8; higher values use row 0.
const StatusRow kStatusRows[] = {
    { "Under way using engine", QColor(0, 220, 0) },
    { "At anchor", QColor(128, 128, 128) },
    { "NOT UNDER COMMAND", QColor(200, 50, 200) },
    { "RESTRICTED MANOEVRABILITY", QColor(200, 50, 200) },
    { "CONSTRAINED BY DRAFT", QColor(200, 50, 200) },
    { "Moored", QColor(128, 128, 128) },
    { "AGROUND", QColor(200, 50, 200) },
    { "FISHING", QColor(200, 50, 200) },
    { "Under way sailing", QColor(0, 148, 234) },
};

const QColor kAircraftColour(100, 100, 200);
const QColor kClassBColour(100, 200, 100);
const QColor kAidColour(160, 0, 115);
const QColor kAlarmColour(255, 0, 0);
const QColor kWarningColour(220, 220, 0);
const QColor kLostColour(255, 255, 255);

constexpr const char* kLostContactText = "Lost contact";
constexpr const char* kNoStatusText = "n/a";
constexpr float kMinimumTargetSpeed = 0.1f; // knots; slower has no CPA
constexpr float kHeadingFromCourseSpeed = 1.0f; // knots
// Below this the two velocities count as equal: the distance no longer changes, and dividing by
// the square would give a meaningless time.
constexpr double kMinimumRelativeSpeedSquared = 1e-6; // (m/s)^2
constexpr double kCPAFloor = 0.0001; // metres

// Formats into the text, reusing its storage: reports come many a second.
// Integers and texts only, which no locale changes.
void AssignFormat(std::string& text, const char* format, ...) OSTREL_PRINTF(2, 3);
void AssignFormat(std::string& text, const char* format, ...)
{
    // Text longer than the buffer is cut off, still terminated. Formatting here first also lets an
    // argument point into the string being replaced.
    char buffer[kMaxFormattedLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text.assign(buffer);
}

bool HasAISPosition(const AISMessage& m)
{
    return CNEMA_AIS::IsAISPositionAvailable(m.latitude, m.longitude);
}

void SetPosition(CAISTarget& t, const AISMessage& m)
{
    t.latitude = m.latitude;
    t.longitude = m.longitude;
}

// Course, speed and heading as reported; "not available" kept as none.
void SetMotion(CAISTarget& t, float course, float speed, float heading)
{
    t.gpsCourse = CNEMA_AIS::IsAISCourseAvailable(course) ? course : kNoAngle;
    t.gpsSpeed = speed;
    t.dampedHeading = CNEMA_AIS::IsAISHeadingAvailable(heading) ? heading : kNoAngle;
}

void SetDimensions(CAISTarget& t, const AISMessage& m)
{
    t.toBow = m.toBow;
    t.toStern = m.toStern;
    t.toPort = m.toPort;
    t.toStarboard = m.toStarboard;
}

void DescribeClassB(CAISTarget& t)
{
    // Length is bow plus stern, so 20 and 10 give "LOA:30m". Parts not yet received show as empty
    // text or 0.
    AssignFormat(t.description, "\"%s\" Type:%s, LOA:%dm\nClass B MMSI:%u", t.name.c_str(), t.shipType.c_str(),
        t.Length(), t.mmsi);
}

// What a beacon (MMSI 97x xxx xxx) is, by its third digit; null when the
// digit names none.
const char* BeaconKind(const CAISTarget& t)
{
    // Callers check IsBeacon first, so the text has at least the two characters "97". For the bare
    // number 97, index 2 reads the string's terminating null and falls to the default.
    switch (t.mmsiText[2]) {
    case '0':
        return CAISTarget::kSearchAndRescueTransponder;
    case '2':
        return CAISTarget::kManOverboard;
    case '4':
        return CAISTarget::kEPIRB;
    default:
        return nullptr;
    }
}

void PositionReport(CAISTarget& t, const AISMessage& m)
{
    t.targetClass = CAISTarget::kClassA;
    SetPosition(t, m);
    SetMotion(t, m.courseOverGround, m.speedOverGround, m.heading);
    t.rateOfTurn = static_cast<std::int32_t>(m.rateOfTurn);
    // Status 15, for example, is past the nine rows and takes row 0, while the raw number is still
    // stored below.
    const StatusRow& row = kStatusRows[m.navigationalStatus < std::size(kStatusRows) ? m.navigationalStatus : 0];
    t.statusText = row.text;
    t.colour = row.colour;
    t.navigationalStatus = m.navigationalStatus;
    // Must come after the status row, whose colour it replaces. A beacon with an unknown third
    // digit turns red too but stays class A.
    if (t.IsBeacon()) {
        t.colour = kAlarmColour;
        if (const char* kind = BeaconKind(t))
            t.targetClass = kind;
    }
}

void StaticAndVoyage(CAISTarget& t, const AISMessage& m)
{
    t.targetClass = CAISTarget::kClassA;
    t.name = m.name;
    t.shipType = m.shipTypeText;
    SetDimensions(t, m);
    AssignFormat(t.description, "\"%s\" Type:%s LOA:%dm\nCallsign:%s, MMSI:%u\nDest:%s, ETA:%02d:%02d %d/%d",
        t.name.c_str(), t.shipType.c_str(), t.Length(), m.callSign, t.mmsi, m.destination, m.etaHour, m.etaMinute,
        m.etaDay, m.etaMonth);
}

void Aircraft(CAISTarget& t, const AISMessage& m)
{
    t.targetClass = CAISTarget::kAircraft;
    SetPosition(t, m);
    t.altitude = static_cast<std::int16_t>(m.altitude);
    // The course is passed as the heading too, so the triangle points along the track.
    SetMotion(t, m.courseOverGround, m.speedOverGround, m.courseOverGround);
    t.colour = kAircraftColour;
}

void ClassBPosition(CAISTarget& t, const AISMessage& m)
{
    t.targetClass = CAISTarget::kClassB;
    SetPosition(t, m);
    SetMotion(t, m.courseOverGround, m.speedOverGround, m.heading);
    t.colour = kClassBColour;
}

void AidToNavigation(CAISTarget& t, const AISMessage& m)
{
    t.targetClass = CAISTarget::kAidToNavigation;
    SetPosition(t, m);
    t.name = m.name;
    t.colour = kAidColour;
    // An aid does not move: with speed 0 it gets no CPA and no collision alert.
    SetMotion(t, CNEMA_AIS::kHeadingNotAvailable, 0.0f, CNEMA_AIS::kHeadingNotAvailable);
    t.shipType = CAISTarget::kAidToNavigation;
    AssignFormat(t.description, "\"%s\" Aid to Navigation, Type:%d, MMSI:%u", t.name.c_str(), m.aidType, t.mmsi);
}

void StaticData(CAISTarget& t, const AISMessage& m)
{
    // The name and the type with dimensions come in separate parts, in either order; each rebuilds
    // the description from what is known so far. The class is not set here, so a target known only
    // from these parts stays without one until a position report.
    if (m.partNumber == 0) {
        t.name = m.name;
    } else if (m.partNumber == 1) {
        t.shipType = m.shipTypeText;
        SetDimensions(t, m);
    } else {
        return;
    }
    DescribeClassB(t);
}

// What the message says of the target itself.
void ApplyMessage(CAISTarget& t, const AISMessage& m)
{
    // A position report without a usable position is skipped whole, so the earlier position,
    // motion and class stand. Static messages (5 and 24) leave position and motion as they were.
    switch (m.messageType) {
    case 1:
    case 2:
    case 3:
        if (HasAISPosition(m))
            PositionReport(t, m);
        break;
    case 5:
        StaticAndVoyage(t, m);
        break;
    case 9:
        if (HasAISPosition(m))
            Aircraft(t, m);
        break;
    case 18:
        if (HasAISPosition(m)) {
            ClassBPosition(t, m);
            // This message carries no navigational status, so a text such as "Lost contact" must
            // not remain.
            t.statusText = kNoStatusText;
        }
        break;
    case 19:
        if (HasAISPosition(m)) {
            ClassBPosition(t, m);
            t.name = m.name;
            t.shipType = m.shipTypeText;
            SetDimensions(t, m);
            DescribeClassB(t);
        }
        break;
    case 21:
        if (HasAISPosition(m))
            AidToNavigation(t, m);
        break;
    case 24:
        StaticData(t, m);
        break;
    default:
        break;
    }
}

// The heading follows the course of a moving target that reports none;
// the directions and the source follow.
void DeriveDirections(CAISTarget& t)
{
    // At 1 knot or less the course is too unsteady to point the triangle by, so the target stays
    // without a heading and is drawn upright.
    if (!t.HasHeading())
        t.dampedHeading = t.HasCourse() && t.gpsSpeed > kHeadingFromCourseSpeed ? t.gpsCourse : kNoAngle;
    t.gpsDirection = t.HasCourse() ? UnitVector::FromDegrees(t.gpsCourse) : UnitVector {};
    t.headingDirection = t.HasHeading() ? UnitVector::FromDegrees(t.dampedHeading) : UnitVector {};
    t.selectedDirection = t.gpsDirection;
    t.source = CDataSpeedDirection::kGPSCourse;
}

// Objects in one source file are constructed in this order and destroyed in reverse, so the store
// exists before the settings section that refers to it and outlives it.
CAISTargetManager g_aisTargets;
CAISTargetManager::Persistant g_aisTargetSection;
CAISTargetManager::SettingsPage g_settingsPage;

} // namespace

CAISTargetManager& AISTargets()
{
    return g_aisTargets;
}

CAISTargetManager::CAISTargetManager()
    : CHeartbeat::Counter(kAgeingTicks)
{
    // The alert registry outlives the targets, which clear their alerts
    // when destroyed.
    UserNotifications();
}

CAISTarget* CAISTargetManager::Find(std::uint32_t mmsi)
{
    const auto found = m_targets.find(mmsi);
    return found == m_targets.end() ? nullptr : found->second.get();
}

CAISTarget& CAISTargetManager::FindOrCreate(std::uint32_t mmsi)
{
    // The slot starts with a null pointer and is filled at once, so the map holds no null targets
    // afterwards. The target lives on the heap, and references to it stay valid while others are
    // added or removed.
    auto [slot, inserted] = m_targets.try_emplace(mmsi);
    if (inserted)
        slot->second = std::make_unique<CAISTarget>(mmsi);
    return *slot->second;
}

void CAISTargetManager::OnUpdate(CNEMA_AIS::VDM& report)
{
    Update(report, MonotonicNow());
}

void CAISTargetManager::Update(const AISMessage& message, double heardAt)
{
    if (message.messageType == 0 || message.mmsi > kMaxMMSI)
        return;
    CAISTarget& target = FindOrCreate(message.mmsi);
    target.fixTime = HeartbeatNow();
    target.heardAt = heardAt;
    // Overwrites kLostContact, so one message brings a lost target back into ageing and alarm
    // tests.
    target.state = static_cast<std::int8_t>(message.messageType);
    ApplyMessage(target, message);
    // Still without a class, for example after only a type 24 message: the data is kept but
    // nothing is announced.
    if (!target.targetClass)
        return;
    // Reached when static data (type 5) comes before the first position. Marking no fix keeps
    // CheckAllAlarms from testing a target that has no place.
    if (!target.HasPosition()) {
        target.fixType = CDataGPSPosition::kNoFix;
        return;
    }
    target.frame.Init(target.latitude, target.longitude);
    DeriveDirections(target);
    target.fixType = CDataGPSPosition::kGPSFix;
    // Without an own fix the frame and own velocity are unset or stale. The test comes before the
    // announcement because it may change the colour.
    if (m_hasOwnFix)
        CheckAlarms(target);
    target.NotifyChanged(COverlayObject::kGeometryChanged);
    EnableSettings();
}

void CAISTargetManager::EnableSettings()
{
    // The flag is itself saved, so the settings are written once for the first target and not
    // again at every report.
    if (settings.enableSettings)
        return;
    settings.enableSettings = true;
    g_aisTargetSection.MarkChanged();
    PersistantData::SaveAll();
}

// The own transponder's reports, while no other source has a fix.
void CAISTargetManager::OnUpdate(CNEMA_AIS::VDO& report)
{
    COverlayGPSPosition& ship = OwnShip();
    // This object may continue as the source it already is, or step in when there is no fix; a fix
    // from another source is left alone.
    if (ship.fixType != CDataGPSPosition::kNoFix && ship.PositionSource() != this)
        return;
    switch (report.messageType) {
    case 1:
    case 2:
    case 3:
    case 18:
        break;
    default:
        return;
    }
    if (!HasAISPosition(report))
        return;
    ship.SetPositionSource(this);
    ship.fixType = CDataGPSPosition::kGPSFix;
    ship.SetPosition(report.latitude, report.longitude);
    const float course = CNEMA_AIS::IsAISCourseAvailable(report.courseOverGround) ? report.courseOverGround : kNoAngle;
    ship.SetCourseSpeed(course, report.speedOverGround);
    const float heading = CNEMA_AIS::IsAISHeadingAvailable(report.heading) ? report.heading : kNoAngle;
    ship.SmoothHeading(heading, 0.0, OwnShipSettings().compassDampingTimeConstant);
    ship.fixTime = VouchedClockTime(Listener<CNEMA_AIS::VDO>::Channel()->PublishTime());
    // Comes last, once position, motion, heading and time are all in place.
    ship.UpdateFix(report.source ? report.source->Serial() : kNoTimeSource);
}

void CAISTargetManager::OnUpdate(CDataGPSPosition& fix)
{
    // Closest approaches are dropped only on the change from fix to no fix; repeated empty fixes
    // do nothing more.
    if (fix.fixType == CDataGPSPosition::kNoFix || !fix.HasPosition()) {
        if (m_hasOwnFix)
            ForgetClosestApproaches();
        m_hasOwnFix = false;
        return;
    }
    // Frame and velocity are renewed at every fix, before the early return below, so each later
    // target report is tested against the newest own position. 10 knots due east gives 5.14 m/s
    // east and 0 north.
    m_frame.Init(fix.latitude, fix.longitude);
    const float speed = fix.GetSpeed() * static_cast<float>(kMetresPerSecondPerKnot);
    m_ownVelocityEast = speed * fix.gpsDirection.east;
    m_ownVelocityNorth = speed * fix.gpsDirection.north;
    // Only the first fix after a gap tests all targets; afterwards each is tested when its own
    // report arrives.
    if (m_hasOwnFix)
        return;
    m_hasOwnFix = true;
    CheckAllAlarms();
}

// Alerts raised stay: the danger they tell of did not go with the fix.
void CAISTargetManager::ForgetClosestApproaches()
{
    for (auto& [mmsi, target] : m_targets) {
        target->tcpa = 0.0f;
        target->cpa = CAISTarget::kNoCPA;
    }
}

// A target silent too long to be carried forward is lost now, as the next
// ageing would find it.
void CAISTargetManager::CheckAllAlarms()
{
    const double now = MonotonicNow();
    for (auto& [mmsi, target] : m_targets) {
        // Targets without a position cannot be measured, and lost ones wait for a new message.
        if (target->fixType == CDataGPSPosition::kNoFix || target->state == CAISTarget::kLostContact)
            continue;
        if (now - target->heardAt > kLostContactSeconds) {
            MarkLost(*target);
            continue;
        }
        CheckAlarms(*target);
        target->NotifyChanged(COverlayObject::kGeometryChanged);
    }
}

void CAISTargetManager::CheckAlarms(CAISTarget& target)
{
    // Without a course or below 0.1 knots the speed counts as 0, so the direction has no effect on
    // the sums below.
    const bool moving = target.gpsSpeed >= kMinimumTargetSpeed && target.HasCourse();
    const double speed = moving ? target.gpsSpeed * kMetresPerSecondPerKnot : 0.0; // m/s
    // Where the last report puts the target now.
    const double age = std::max(0.0, MonotonicNow() - target.heardAt);
    double east = 0.0;
    double north = 0.0;
    m_frame.ToXY(target.latitude, target.longitude, east, north);
    // Dead reckoning: 10 knots (5.14 m/s) reported 60 s ago moves the target 309 m along its
    // course.
    east += speed * target.gpsDirection.east * age;
    north += speed * target.gpsDirection.north * age;
    double distance = 0.0;
    double bearing = 0.0;
    CLocalFrame::DistanceAndBearingOf(east, north, distance, bearing);
    target.distance = static_cast<float>(distance);
    target.bearing = static_cast<float>(bearing);
    // Tested before the motion check, since a person in the water may hardly drift and would
    // otherwise have the alert cleared as not moving. A beacon further away is treated like other
    // targets.
    if (target.IsManOverboardBeacon() && distance < kManOverboardRange) {
        ManOverboard(target);
        return;
    }
    if (!moving) {
        target.tcpa = 0.0f;
        target.cpa = CAISTarget::kNoCPA;
        ClearAlert(target);
        return;
    }

    // Velocity of the target as seen from the own ship, which therefore stands still at the
    // frame's origin.
    const double dvEast = speed * target.gpsDirection.east - m_ownVelocityEast;
    const double dvNorth = speed * target.gpsDirection.north - m_ownVelocityNorth;
    const double dv2 = dvEast * dvEast + dvNorth * dvNorth;
    // Time at which the relative track passes nearest. A target 300 m east and 2000 m north with
    // relative velocity 5 m/s south gives -(-5 * 2000) / 25 = 400 s, and then lies 300 m off. A
    // negative result means the nearest point is already past.
    const double tcpa = dv2 > kMinimumRelativeSpeedSquared ? -(dvEast * east + dvNorth * north) / dv2 : 0.0;
    double cpa = tcpa > 0.0 ? std::hypot(east + tcpa * dvEast, north + tcpa * dvNorth) : CAISTarget::kNoCPA;
    // The position is that of the antenna, so the whole length is taken off as a margin for the
    // hull: 300 m with a 100 m ship leaves 200 m. A result below zero becomes a tiny positive
    // distance.
    cpa -= target.Length();
    if (cpa < 0.0)
        cpa = kCPAFloor;
    target.tcpa = static_cast<float>(tcpa);
    target.cpa = static_cast<float>(cpa);

    // Written as a negation so that a NaN time also ends here. While the target still approaches,
    // an alert already raised is not cleared by leaving the limits below.
    if (!(tcpa > 0.0)) {
        ClearAlert(target);
        return;
    }
    const double limit = target.IsClassB() ? settings.cpaClassBDistance : settings.alarmDistance;
    const double minimumClosing = settings.minClosingVelocityKnots * kMetresPerSecondPerKnot;
    // All three must hold. With the defaults, 400 s and 200 m pass, and 5 m/s squared is 25
    // against 0.26 for 1 knot; comparing squares saves a root. The third test keeps out vessels
    // sailing in company.
    if (tcpa < settings.alarmTime && cpa < limit && dv2 > minimumClosing * minimumClosing) {
        target.colour = kAlarmColour;
        // Set even when alerts are turned off; ClearAlert then clears an id that may have no
        // alert.
        target.alarmRaised = true;
        if (settings.alarmBeep)
            RaiseCollisionAlert(target);
    } else if (tcpa < 2.0 * settings.alarmTime && cpa < 2.0 * limit) {
        // Twice both limits, by default 2400 s and 600 m, without the closing speed test: a target
        // inside the limits but closing too slowly also turns yellow.
        target.colour = kWarningColour;
    }
}

// A target in alarm raises its alert again at every report: the texts are
// formatted into kept strings.
void CAISTargetManager::RaiseCollisionAlert(CAISTarget& target)
{
    AssignFormat(m_alertTitle, "AIS collision alert, %s", target.targetClass);
    // Both numbers are cut, not rounded: 119 s reads as 1 min.
    AssignFormat(m_alertText, "%s, CPA %d m, %d min", target.name.empty() ? "Unknown name" : target.name.c_str(),
        static_cast<int>(target.cpa), static_cast<int>(target.tcpa / 60.0f));
    // The same id replaces or renews the target's one alert. kMaxMMSI keeps the cast within a
    // signed 32-bit number.
    UserNotifications().RaiseNotification(static_cast<std::int32_t>(target.mmsi), m_alertTitle, m_alertText);
}

// The alert of a raised alarm is cleared whatever "alarm_beep" says now,
// so that turning it off never leaves an alert behind.
void CAISTargetManager::ClearAlert(CAISTarget& target)
{
    // The flag covers collision and man-overboard alerts alike, and keeps targets without an alert
    // from calling the registry at every report.
    if (!target.alarmRaised)
        return;
    target.alarmRaised = false;
    UserNotifications().ClearNotification(static_cast<std::int32_t>(target.mmsi));
}

void CAISTargetManager::ManOverboard(CAISTarget& target)
{
    // Raised whatever "alarm_beep" says, as that setting covers collisions only.
    target.alarmRaised = true;
    std::string distanceText;
    std::string bearingText;
    g_units->FormatDistanceWithUnit(target.distance, distanceText);
    g_units->FormatBearingWithSuffix(target.bearing, bearingText);
    UserNotifications().RaiseNotification(
        static_cast<std::int32_t>(target.mmsi), "AIS Man Overboard", distanceText + " away, bearing " + bearingText);

    CTargetMark mark;
    // The name depends on the MMSI alone, so repeated reports from one beacon ask for a mark of
    // the same name. Navigation to it is requested only within 500 m.
    mark.name = FormatString("AIS MOB: %u", target.mmsi);
    mark.latitude = target.latitude;
    mark.longitude = target.longitude;
    mark.navigate = target.distance < kNavigateRange;
    PlaceTargetMark(mark);
}

void CAISTargetManager::OnHeartbeat()
{
    const double now = MonotonicNow();
    // The loop advances in its body because a target may be removed. Checks come every 120 s, so a
    // target is marked lost between 366 and about 486 s of silence.
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        CAISTarget& target = *it->second;
        if (target.heardAt < now - kExpirySeconds) {
            // Set before the target is destroyed, since its destructor announces the deletion and
            // listeners may read the state.
            target.state = CAISTarget::kErased;
            target.fixType = CDataGPSPosition::kNoFix;
            // Out of the map before it goes, for whoever hears of it.
            auto node = m_targets.extract(it++);
            // The iterator has already moved on, so taking the node out does not disturb the loop.
            // A listener that calls Find during the destructor gets null, not a half-destroyed
            // target.
            node.mapped().reset();
            continue;
        }
        // The state test makes the marking, and its announcement, happen once per silence.
        if (target.heardAt < now - kLostContactSeconds && target.state != CAISTarget::kLostContact)
            MarkLost(target);
        ++it;
    }
}

void CAISTargetManager::MarkLost(CAISTarget& target)
{
    // Speed 0 stops the target from being carried forward; it stays drawn at its last position, in
    // white, until heard again or removed.
    target.gpsSpeed = 0.0f;
    target.tcpa = 0.0f;
    target.cpa = CAISTarget::kNoCPA;
    target.colour = kLostColour;
    target.statusText = kLostContactText;
    target.state = CAISTarget::kLostContact;
    ClearAlert(target);
    target.NotifyChanged(COverlayObject::kGeometryChanged);
}

namespace {

// An MMSI has 1 to 9 digits and is not 0.
bool ReadMMSI(const XmlNode& target, std::uint32_t& mmsi)
{
    std::string text;
    if (!target.GetChildText("MMSI", text))
        return false;
    TrimWhitespace(text);
    // These checks come before the conversion, which throws on text without digits or numbers too
    // large. Nine digits always fit; "000000000" passes here and is refused below as 0.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    mmsi = static_cast<std::uint32_t>(std::stoul(text));
    return mmsi != 0;
}

std::string ChildText(const XmlNode& node, const char* name)
{
    std::string text;
    node.GetChildText(name, text);
    return XmlUnescapeAmpersands(text);
}

} // namespace

bool CAISTargetManager::ReadWatchmateXml(const std::string& path)
{
    const std::unique_ptr<XmlDocument> document = XmlNode::LoadFile(path);
    // A file that cannot be loaded and one without the element both end in false, with the store
    // unchanged.
    const XmlNode* list = document ? document->FindDescendant("Watchmate") : nullptr;
    if (!list)
        return false;
    const double now = HeartbeatNow();
    const double heardAt = MonotonicNow();
    for (const XmlNode* entry = list->FirstChild(); entry; entry = entry->NextSibling()) {
        std::uint32_t mmsi = 0;
        // A bad entry is skipped and the rest still load, so true means only that a list was
        // found, even an empty one.
        if (!entry->IsElement() || !XmlNamesEqual(entry->Text(), "Target") || !ReadMMSI(*entry, mmsi))
            continue;
        CAISTarget& target = FindOrCreate(mmsi);
        target.fixTime = now;
        target.heardAt = heardAt;
        // Only blanks are filled: a name or type received by radio is not overwritten by the list.
        if (target.name.empty())
            target.name = ChildText(*entry, "Name");
        if (target.shipType.empty())
            target.shipType = ChildText(*entry, "VesselTypeString");
        // A placeholder that a later position or voyage report replaces with the real class.
        if (!target.targetClass)
            target.targetClass = CAISTarget::kInstant;
        if (!target.description.empty())
            continue;
        if (target.IsBeacon()) {
            target.colour = kAlarmColour;
            // An unknown third digit leaves the description empty, so a tap shows the short text
            // with MMSI and speed instead.
            if (const char* kind = BeaconKind(target))
                target.description = kind;
            continue;
        }
        AssignFormat(target.description, "\"%s\" Type:%s Callsign:%s, MMSI:%u", target.name.c_str(),
            target.shipType.c_str(), ChildText(*entry, "CallSign").c_str(), mmsi);
    }
    return true;
}
