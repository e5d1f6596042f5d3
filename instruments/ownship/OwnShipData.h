#pragma once

#include "core/clock/ProgramClock.h"
#include "core/geo/GlobePosition.h"
#include "core/geo/LocalFrame.h"
#include "core/geo/NoValue.h"
#include "instruments/wind/MinMaxHistory.h"

#include <cmath>
#include <cstdint>

// The records of the own vessel's motion, as the channels carry them: plain
// data published by the own ship (COverlayGPSPosition) and read by track
// recording, navigation, AIS, the race start, display items and chart
// views. AIS targets hold the same records for themselves.

// A direction as a unit vector, or the zero vector for none.
struct UnitVector {
    // The direction `degrees` clockwise from north.
    static UnitVector FromDegrees(float degrees);

    float east = 0.0f;
    float north = 0.0f;
};

// Speed over ground and the direction of travel, from the GPS course, the
// averaged positions or the damped compass heading, with the choice among
// them. Published on Listener<CDataSpeedDirection>.
class CDataSpeedDirection {
public:
    // Where the selected direction comes from.
    enum Source : std::int32_t {
        kNoSource = 0,
        kCompassHeading = 1,
        kAveragedCourse = 2,
        kGPSCourse = 3,
    };

    static constexpr double kSpeedRangeSeconds = 300.0;
    // The fastest any vessel goes, knots (the water speed record is about
    // 276 kn): a faster speed over ground is a receiver's fault.
    static constexpr float kMaximumSpeed = 300.0f;

    // Whether a vessel can have the speed over ground (knots): finite, 0 or
    // more and at most kMaximumSpeed.
    static bool IsPossibleSpeed(double knots) { return knots >= 0.0 && knots <= kMaximumSpeed; }

    // Stores the GPS course, taken modulo 360, and speed. A course of
    // kNoAngle or one that is not finite is none. 0.1 kn or less, or a speed
    // no vessel has, is speed 0 without a direction; a speed without a
    // course has no direction either.
    void SetCourseSpeed(float course, float speed);

    // The speed of the selected source (knots): averaged for the compass and
    // the averaged course, GPS for the GPS course, 0 without a source.
    float GetSpeed() const;
    // Whether GetSpeed is a measured speed: a GPS speed, or an averaged one
    // once the averaging has measured one. Without, it reads 0 and is no
    // reading.
    bool HasSpeed() const;
    // The direction of the selected source (degrees true); kNoAngle without.
    float GetDirection() const;

    // For the GPS source only: whether the GPS velocity differs from the
    // averaged one by more than (GPS speed + averaged speed + 2) / 8 knots,
    // once either is moving.
    bool VelocityChanged() const;

    // GPS speed above 0.3 kn selects the GPS course; else a damped heading
    // the compass; else, when allowed, an averaged speed above 0.1 kn the
    // averaged course; else none.
    void SelectSource(bool useAveragedDirection);

    // Damps a compass heading (degrees true) taken at a time (seconds)
    // towards the damped heading, through north where that is shorter. The
    // time constant is taken from `settingSeconds` while the stored one is
    // negative. A heading after more than one time constant, or the first
    // one, is taken as it is.
    void DampHeading(float heading, double time, float settingSeconds);
    // The same for a heading that may be missing: 900 or more, or not
    // finite, clears the damped heading.
    void SmoothHeading(float heading, double time, float settingSeconds);

    float gpsSpeed = 0.0f; // knots
    float gpsCourse = kNoAngle; // degrees true
    float averagedSpeed = 0.0f; // knots; no reading until averagedSpeedMeasured
    bool averagedSpeedMeasured = false;
    float averagedCourse = kNoAngle; // degrees true
    float dampingFactor = 0.0f; // 1 / damping time constant
    float dampingTimeConstant = -1.0f; // seconds; negative: not yet taken from the setting
    float dampedHeading = kNoAngle; // degrees true
    double headingTime = 0.0; // seconds
    UnitVector selectedDirection;
    std::int32_t source = kNoSource;
    UnitVector averagedDirection;
    UnitVector headingDirection;
    UnitVector gpsDirection;
    CMinMaxHistory speedRange { kSpeedRangeSeconds }; // averaged speeds
};

// The altitude with its filter: GPS altitude smoothed, barometric altitude
// referenced to the GPS, a blend of both, or the terrain height under the
// position; every output has the offset added. Heights are metres.
class CDataAltitude {
public:
    enum Mode : std::uint32_t {
        kOff = 0,
        kBarometric = 1,
        kGPSSmoothed = 2,
        kBlend = 3,
        kTerrain = 4,
    };

    // Takes a GPS altitude, a pressure (0: no reading) and a time (seconds)
    // and computes the output. After a pause longer than the time constant,
    // or at a time before the last update (a clock set back), the readings
    // are taken as they are and the timing starts again.
    void Update(double gpsAltitude, double pressure, double time);

    // The height by the barometric formula against the reference pressure,
    // smoothed over the pressure time constant.
    double BarometricAltitude(double pressure, double dt);

    double altitude = kNoHeight; // output
    // The smoothed GPS altitude (mode 2), the smoothed GPS minus barometric
    // difference (mode 3) or the reference altitude (mode 1).
    double filtered = 0.0;
    double offset = 0.0;
    double inverseTimeConstant = 0.0;
    double timeConstant = -1.0; // seconds; negative: unset
    double lastUpdateTime = 0.0; // seconds; 0: none
    std::uint32_t mode = kBlend;
    double referencePressure = 0.0; // 0: none
    double lastGPSAltitude = 0.0;
    double smoothedBarometric = kNoHeight;
    double pressureTimeConstant = -1.0; // seconds; negative: unset
    double inversePressureTimeConstant = 0.0;
};

// A position fix with its motion and altitude. Published on
// Listener<CDataGPSPosition> at every fix and when the fix is lost.
class CDataGPSPosition : public CDataSpeedDirection, public CDataAltitude {
public:
    enum FixType : std::int32_t {
        kNoFix = 0,
        kGPSFix = 1,
        kDifferential = 2,
        kSimulated = 3,
        kEstimated = 4,
        kRTK = 5,
        kPrecise = 6,
        kManual = 7,
    };

    // The one test of a known position, for every reader of a fix: a place
    // on the globe, so finite and not the no-value 999.
    bool HasPosition() const { return IsOnGlobe(latitude, longitude); }

    double latitude = kNoCoordinate; // degrees
    double longitude = kNoCoordinate;
    // Whether the fix carries a time: one the program can vouch for.
    bool HasFixTime() const { return IsKnownTime(fixTime); }

    double fixTime = kNoTime; // seconds of the program clock
    float horizontalDilution = 0.0f; // HDOP, or the location accuracy; 0 until given
    bool dilutionInMetres = false; // horizontalDilution is the location service's accuracy in metres
    std::int32_t fixType = kNoFix;
    CLocalFrame frame; // centred on the position
};

// The satellites the receiver sees. Published on
// Listener<CDataGPSSatelliteSignals> after each full GSV cycle.
class CDataGPSSatelliteSignals {
public:
    static constexpr int kSatellites = 24;

    struct Satellite {
        std::uint8_t id = 0; // 0: empty entry
        std::uint8_t signalStrength = 0; // dB-Hz
        std::uint8_t inUse = 0;
        std::uint8_t elevation = 0; // degrees
        std::uint16_t azimuth = 0; // degrees
    };

    Satellite satellites[kSatellites];
    std::int32_t satellitesInView = 0;
    std::int32_t satellitesInUse = 0;
};
