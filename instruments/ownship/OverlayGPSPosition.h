#pragma once

#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/Serializable.h"
#include "instruments/ownship/MovingTarget.h"
#include "instruments/ownship/OwnShipDialogs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The own ship: the one motion state of the own vessel and its symbol over
// every chart. Feeds (GPS sentences, the location service, the own AIS
// transponder) store position, fix type, course, speed, altitude and
// satellites into it and call UpdateFix, which averages the positions,
// counts the odometer, chooses the direction source and publishes the
// object on Listener<CDataGPSPosition> and Listener<CDataSpeedDirection>.
// Five seconds without a fix, the watchdog publishes the fix lost. The
// odometer total and the altitude filter persist in "/gpsdata.vttf".
//
// One static object, reached through OwnShip(); user-interface thread only.
class COverlayGPSPosition final : public COverlayMovingTarget,
                                  public CDataGPSSatelliteSignals,
                                  public CHeartbeat::Counter,
                                  public CSerializable {
public:
    class Persistant;
    // The settings page "GPS Setup", number 20: it opens the dialog the
    // user interface installs (SetGPSSetupDialogHandler).
    class SettingsType;

    static constexpr std::uint32_t kFileTypeId = 0x23592A83;
    static constexpr const char* kFileName = "/gpsdata.vttf";
    // The watchdog fires this many heartbeat ticks after the last fix.
    static constexpr std::int32_t kWatchdogTicks = 50;
    // A fix closer than this to the last processed one is published only.
    static constexpr double kMinimumFixInterval = 0.9; // seconds
    static constexpr float kMaximumAveragingDilution = 15.0f;
    static constexpr int kAveragingEntries = 10;
    static constexpr double kIconOffsetShare = 0.46875; // of the icon width

    COverlayGPSPosition();
    ~COverlayGPSPosition() override;

    static constexpr const char* kIconName = "gps_icon1.png";
    static constexpr const char* kAlternateIconName = "gps_icon2.png";

    // Builds the icons on first use and after a change of the screen's pixel
    // ratio, then the moving-target projection.
    void Project(ScreenShape& shape, const CChartGeoref& georef) override;
    // Heading triangle (compass source) or course vector, range rings, then
    // the icon: the blinking pair with a fix, grey without.
    void Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape) override;

    // The fix-lost watchdog.
    void OnHeartbeat() override;

    // Odometer (the open leg included), then the altitude filter's settings
    // and state.
    bool Serialize(IOStream& stream) override;

    // Stores the position and centres the local frame on it; in terrain
    // mode the altitude becomes the terrain height there, when known.
    // (kNoCoordinate, kNoCoordinate) is no position. False, changing
    // nothing, for any other place off the globe.
    bool SetPosition(double latitude, double longitude);

    // Processes the fix the feed has just stored, and publishes.
    // `fixSource` is the connection the fix came from (TimeSource). A fix
    // earlier than the last processed one only resets that time, unless it
    // goes back more than kGPSTimeTolerance from its own source's last fix
    // (from a source without one, from the latest fix of any): then the
    // clock went back, and averaging and the odometer's leg start afresh.
    void UpdateFix(TimeSource fixSource);

    // Sets the altitude filter: GPS time constant (s), mode, the altitude
    // wanted now (the offset is set so that the output reads it, when there
    // is an output) and the pressure time constant (s). A mode other than
    // off makes the terrain store, off removes it.
    void SetAltitudeOptions(
        double timeConstant, std::uint32_t altitudeMode, double wantedAltitude, double pressureTimeConstant);

    // The symbol colour; the next projection makes the icons in it.
    void SetColor(const QColor& symbolColour);

    // Forgets the motion history: last fix, averaging, odometer leg and
    // speed range (a simulation starting over).
    void ResetHistory();

    // Distance travelled in metres: finished legs and the current one.
    double Odometer() const { return m_odometerTotal + m_legLength; }

    // The rename dialog of an odometer, with the message "Name of this
    // odometer" (OwnShipDialogs.h); nothing until the user interface is
    // installed.
    static void ShowOdometerDialog(const std::string& name, VT_HWND window, OdometerNameDone done);

    // Who last stored a position: an opaque owner for the feeds, not saved.
    const void* PositionSource() const { return m_positionSource; }
    void SetPositionSource(const void* owner) { m_positionSource = owner; }

private:
    // Made on first use: a pixmap needs the application object.
    struct Icons;

    struct AveragingEntry {
        double latitude = 0.0;
        double longitude = 0.0;
        double time = 0.0;
    };

    void UpdateAverage();
    void UpdateOdometer();
    // Whether the fix time goes back by more than the tolerance from
    // `fixSource`'s own last fix time, which becomes the fix time.
    bool WentBack(TimeSource fixSource);
    void ForgetMotionHistory();
    void BuildIcons();
    void DrawHeadingTriangle(QPainter& painter, const PlanePoint& position, float east, float north, double ratio);

    std::unique_ptr<Icons> m_icons;
    double m_lastFixTime = 0.0;
    // The last fix time of each recent source, the latest source last.
    struct SourceFixTime {
        TimeSource source = kNoTimeSource;
        double time = 0.0;
    };
    static constexpr std::size_t kSourcesKept = 4;
    std::vector<SourceFixTime> m_sourceFixTimes;
    AveragingEntry m_ring[kAveragingEntries];
    std::int32_t m_ringIndex = 0; // next entry to write
    std::int32_t m_ringCount = 0;
    double m_nextAveragingTime = 0.0;
    double m_odometerTotal = 0.0; // metres
    double m_legLength = 0.0; // metres
    double m_legStartLatitude = kNoCoordinate;
    double m_legStartLongitude = kNoCoordinate;
    double m_legStartTime = 0.0; // 0: no leg
    const void* m_positionSource = nullptr;
};

// The program's own ship.
COverlayGPSPosition& OwnShip();

// Whether a chart tool is active; while one is, fixes leave the magnetic
// variation alone. The chart tools install the query; without one no tool
// is active.
using ChartToolActiveQuery = std::function<bool()>;
void SetChartToolActiveQuery(ChartToolActiveQuery query);
