/*
 * Holds the calculations behind the motion records: choosing a speed and direction, damping the
 * compass heading and filtering the altitude. GPS, averaged and compass values are stored side by
 * side, and SelectSource picks one; GetSpeed, GetDirection and VelocityChanged then follow that
 * choice, so they reflect new values only after it has run again. The altitude filter is separate:
 * each Update computes one output by the current mode and carries its smoothing state to the next
 * call.
 */
#include "instruments/ownship/OwnShipData.h"

#include "core/geo/Angles.h"
#include "core/geo/TableTrig.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kBarometricExponent = 0.1902663538687809;
constexpr double kDefaultPressureTimeConstant = 10.0;

} // namespace

UnitVector UnitVector::FromDegrees(float degrees)
{
    UnitVector direction;
    // Sine fills east and cosine north, so 0 degrees is (0, 1) and 90 degrees is (1, 0).
    TableSinCosDeg(degrees, direction.east, direction.north);
    return direction;
}

void CDataSpeedDirection::SetCourseSpeed(float course, float speed)
{
    const bool hasCourse = std::isfinite(course) && IsValidAngle(course);
    gpsCourse = hasCourse ? WrapDegrees(course) : kNoAngle;
    // Written as a negated comparison so that a NaN speed also ends here. The course stays stored,
    // but without a direction vector.
    if (!(speed > 0.1f) || !IsPossibleSpeed(speed)) {
        gpsSpeed = 0.0f;
        gpsDirection = {};
        return;
    }
    gpsSpeed = speed;
    gpsDirection = hasCourse ? UnitVector::FromDegrees(gpsCourse) : UnitVector {};
}

float CDataSpeedDirection::GetSpeed() const
{
    switch (source) {
    // A compass gives no speed, so its source borrows the averaged one.
    case kCompassHeading:
    case kAveragedCourse:
        return averagedSpeed;
    case kGPSCourse:
        return gpsSpeed;
    default:
        return 0.0f;
    }
}

bool CDataSpeedDirection::HasSpeed() const
{
    const bool averaged = source == kCompassHeading || source == kAveragedCourse;
    return source == kGPSCourse || (averaged && averagedSpeedMeasured);
}

float CDataSpeedDirection::GetDirection() const
{
    switch (source) {
    case kCompassHeading:
        return dampedHeading;
    case kAveragedCourse:
        return averagedCourse;
    case kGPSCourse:
        return gpsCourse;
    default:
        return kNoAngle;
    }
}

bool CDataSpeedDirection::VelocityChanged() const
{
    if (source != kGPSCourse || !(gpsSpeed > 1.0f || averagedSpeed > 0.5f))
        return false;
    // Compares the two velocities as vectors, so a turn counts as much as a change of speed. At 6
    // knots on both sides the limit is 14 / 8 = 1.75: a 20 degree turn differs by about 2.1 and
    // counts, a 15 degree turn by about 1.6 and does not.
    const float dx = gpsSpeed * selectedDirection.east - averagedSpeed * averagedDirection.east;
    const float dy = gpsSpeed * selectedDirection.north - averagedSpeed * averagedDirection.north;
    const float limit = (gpsSpeed + averagedSpeed + 2.0f) * 0.125f;
    return dx * dx + dy * dy > limit * limit;
}

void CDataSpeedDirection::SelectSource(bool useAveragedDirection)
{
    // The speed alone decides: a GPS speed without a course still selects this source, with a zero
    // direction and kNoAngle from GetDirection.
    if (gpsSpeed > 0.3f) {
        source = kGPSCourse;
        selectedDirection = gpsDirection;
    } else if (IsValidAngle(dampedHeading)) {
        source = kCompassHeading;
        selectedDirection = headingDirection;
    } else if (averagedSpeed > 0.1f && useAveragedDirection) {
        source = kAveragedCourse;
        selectedDirection = averagedDirection;
    } else {
        source = kNoSource;
        selectedDirection = {};
    }
}

void CDataSpeedDirection::DampHeading(float heading, double time, float settingSeconds)
{
    // The setting is taken once; a later change has no effect until the stored constant is made
    // negative again. A setting of 0 fails the range test below each time, so headings pass
    // undamped.
    if (dampingTimeConstant < 0.0f) {
        dampingTimeConstant = settingSeconds;
        dampingFactor = settingSeconds > 0.0f ? 1.0f / settingSeconds : 0.0f;
    }
    const double dt = time - headingTime;
    // Limiting dt to the time constant keeps the step at or below the whole difference, so the
    // damped heading cannot overshoot.
    if (dt > 0.0 && dt <= dampingTimeConstant && IsValidAngle(dampedHeading)) {
        // From 350 towards 10 the wrapped difference is +20, not -340. With a constant of 2 s and
        // dt of 0.5 s the step is 0.5 × 0.5 × 20 = 5, giving 355.
        const float difference = WrapDegreesDifference(heading - dampedHeading);
        dampedHeading = WrapDegrees(dampedHeading + static_cast<float>(dt) * dampingFactor * difference);
    } else {
        dampedHeading = heading;
    }
    headingTime = time;
    headingDirection = UnitVector::FromDegrees(dampedHeading);
}

void CDataSpeedDirection::SmoothHeading(float heading, double time, float settingSeconds)
{
    if (!std::isfinite(heading) || !IsValidAngle(heading)) {
        // Clearing the heading also makes the next valid one start afresh, without damping from a
        // stale value.
        dampedHeading = kNoAngle;
        headingDirection = {};
        headingTime = time;
        return;
    }
    DampHeading(WrapDegrees(heading), time, settingSeconds);
}

void CDataAltitude::Update(double gpsAltitude, double pressure, double time)
{
    const double previous = altitude;
    // A mode that computes nothing this time reports no height. Terrain mode restores the previous
    // value, because SetPosition supplies it.
    altitude = kNoHeight;
    const bool hasPressure = pressure != 0.0;
    // The first pressure becomes the zero level of the barometric height, and the GPS altitude at
    // that moment its base.
    if (hasPressure && referencePressure == 0.0) {
        referencePressure = pressure;
        filtered = gpsAltitude;
    }
    // A time before the last update (the clock went back) restarts the
    // timing, as a long pause does: the value is taken as it is.
    const double dt = time >= lastUpdateTime ? time - lastUpdateTime : std::numeric_limits<double>::infinity();
    const auto smoothTowards = [&](double target, double value) {
        // With a constant of 10 s and dt of 2 s, going from 40 towards 50 gives 40 + 2 × 0.1 × 10
        // = 42. An unset, negative constant takes the target directly.
        return dt > timeConstant ? target : value + dt * inverseTimeConstant * (target - value);
    };
    switch (mode) {
    case kBarometric:
        if (hasPressure && dt > 0.0)
            altitude = BarometricAltitude(pressure, dt) + filtered + offset;
        break;
    case kBlend:
        if (hasPressure) {
            if (dt > 0.0) {
                lastUpdateTime = time;
                const double barometric = BarometricAltitude(pressure, dt);
                const double difference = smoothTowards(gpsAltitude - barometric, filtered);
                filtered = difference;
                altitude = difference + barometric + offset;
                if (std::fabs(barometric) > 100.0) {
                    filtered = difference + barometric;
                    referencePressure = pressure;
                }
            }
            break;
        }
        // Without a pressure reading, blend mode uses the GPS smoothing.
        [[fallthrough]];
    case kGPSSmoothed:
        if (dt > 0.0) {
            lastUpdateTime = time;
            filtered = smoothTowards(gpsAltitude, filtered);
            altitude = filtered + offset;
        }
        break;
    case kTerrain:
        altitude = previous;
        break;
    default:
        break;
    }
    // Kept in every mode, so that SetAltitudeOptions can run the filter again without a new fix.
    lastGPSAltitude = gpsAltitude;
}

double CDataAltitude::BarometricAltitude(double pressure, double dt)
{
    // Needs a non-zero reference, which Update sets before calling. Only the ratio counts: 1001
    // against a reference of 1013 gives about 100 m, and equal pressures give 0.
    const double height = 44330.0 * (1.0 - std::pow(pressure / referencePressure, kBarometricExponent));
    if (pressureTimeConstant < 0.0) {
        pressureTimeConstant = kDefaultPressureTimeConstant;
        inversePressureTimeConstant = 1.0 / kDefaultPressureTimeConstant;
    }
    // An infinite dt from a clock set back also lands here and restarts the smoothing at the new
    // height.
    if (dt > pressureTimeConstant || smoothedBarometric == 0.0 || !IsValidHeight(smoothedBarometric))
        smoothedBarometric = height;
    else
        smoothedBarometric += dt * inversePressureTimeConstant * (height - smoothedBarometric);
    return smoothedBarometric;
}
