#pragma once

#include "instruments/ownship/MovingTarget.h"

#include <cstdint>
#include <string>

// A vessel, aircraft, aid to navigation or beacon heard on AIS, drawn over
// charts as a triangle in its colour: along its heading when it has one,
// upright otherwise. Its motion lives in the moving-target record: GPS
// course and speed as reported (course kNoAngle when not available), the
// heading in the damped-heading field (kNoAngle for none) and the GPS
// direction selected. The AIS target store (CAISTargetManager) owns and
// updates targets.
class CAISTarget final : public COverlayMovingTarget {
public:
    // The last message type, or one of these.
    enum State : std::int8_t {
        kLostContact = -2,
        kErased = -1,
    };

    static constexpr float kNoCPA = 1e10f; // metres

    // The class texts: one object each, so that a class is known by its
    // address wherever it was set.
    static constexpr char kClassA[] = "Class A";
    static constexpr char kClassB[] = "Class B";
    static constexpr char kAircraft[] = "Aircraft";
    static constexpr char kAidToNavigation[] = "Aid to Navigation";
    static constexpr char kSearchAndRescueTransponder[] = "Search and Rescue Transponder";
    static constexpr char kManOverboard[] = "Man Overboard";
    static constexpr char kEPIRB[] = "EPIRB";
    // Heard of in an instrument server's target list only.
    static constexpr char kInstant[] = "Instant";

    explicit CAISTarget(std::uint32_t targetMMSI);
    // Publishes the target deleted, clears its alert and stops being the
    // selected target.
    ~CAISTarget() override;

    // The moving-target projection; a projected position can be tapped.
    void Project(ScreenShape& shape, const CChartGeoref& georef) override;
    // Course vector, range rings when "show_ais_range_ring" is on, then the
    // triangle.
    void Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape) override;
    // Selects the target and shows its description in the status line.
    bool OnTap(IOverlayView& view, const OverlayPointer& tap) override;

    bool HasHeading() const;
    bool HasCourse() const;
    bool IsClassB() const { return targetClass == kClassB; }
    // MMSI 97x xxx xxx: search and rescue transponders, man-overboard
    // devices and EPIRBs.
    bool IsBeacon() const { return mmsiText.starts_with("97"); }
    // MMSI 972 xxx xxx.
    bool IsManOverboardBeacon() const { return mmsiText.starts_with("972"); }
    // Metres from the reference point to bow plus to stern.
    int Length() const { return toBow + toStern; }

    std::uint32_t mmsi;
    std::string name;
    std::string mmsiText; // "%d"
    const char* statusText = "n/a"; // navigational status, "n/a" or "Lost contact"
    std::string description; // multi-line, from static data
    std::string shipType;
    std::int32_t rateOfTurn = 0; // degrees per minute
    float distance = 0.0f; // metres from the own ship, at the last alarm check
    float bearing = 0.0f; // degrees true from the own ship
    float tcpa = 0.0f; // seconds; 0 when not approaching
    float cpa = kNoCPA; // metres
    double heardAt = 0.0; // seconds of the monotonic clock, at the last message
    std::int16_t altitude = 0; // metres, search and rescue aircraft
    std::uint16_t toBow = 0; // metres
    std::uint16_t toStern = 0;
    std::uint8_t toPort = 0;
    std::uint8_t toStarboard = 0;
    std::uint8_t navigationalStatus = 0;
    const char* targetClass = nullptr; // none until a recognised report
    std::int8_t state = 0;
    bool alarmRaised = false; // a collision or man-overboard alert is active
};

// The target tapped last, read by the chart view; nullptr for none.
CAISTarget* SelectedAISTarget();
