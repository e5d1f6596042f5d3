#pragma once

// Places, fixes and motion records for the tests of the goto items.

#include "instruments/ownship/OwnShipData.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/overlays/marks/MarkTestSupport.h"

namespace ostrel::test::gotoitems {

constexpr double kLat = 52.6;
constexpr double kLon = 5.3;

// The position `east` and `north` metres from (kLat, kLon).
inline Place At(double east, double north)
{
    Place place {};
    Offset(kLat, kLon, east, north, place.lat, place.lon);
    return place;
}

// A fix of the own ship `seconds` after noon at the place, through the
// sentence dispatcher: the own ship publishes it with its motion, the mark
// manager its navigation.
inline void FixAt(double seconds, double east, double north, double course = 0.0, double knots = 6.0)
{
    const Place place = At(east, north);
    Feed(RMCLine(NoonFirstOfJune2026() + seconds, place.lat, place.lon, knots, course));
}

// Motion on the course at 5 kn from the source.
inline void PublishDirection(float course, std::int32_t source = CDataSpeedDirection::kGPSCourse)
{
    CDataSpeedDirection motion;
    motion.SetCourseSpeed(course, 5.0f);
    motion.SelectSource(false);
    motion.source = source;
    Listener<CDataSpeedDirection>::Publish(motion);
}

} // namespace ostrel::test::gotoitems
