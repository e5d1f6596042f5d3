#pragma once

#include "core/channels/Listener.h"
#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "platform/Clock.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace ostrel::test {

// The wall clock of the tests, installed with SetWallClockSource.
inline double g_testWallClock = 0.0;
inline double TestWallClock()
{
    return g_testWallClock;
}

// The monotonic clock of the tests, installed with SetMonotonicClockSource.
inline double g_testMonotonicClock = 1000.0;
inline double TestMonotonicClock()
{
    return g_testMonotonicClock;
}

// Both test clocks installed from construction to destruction, the wall
// clock first reading `wallClock`.
class TestClocks {
public:
    explicit TestClocks(double wallClock)
    {
        g_testWallClock = wallClock;
        SetWallClockSource(TestWallClock);
        SetMonotonicClockSource(TestMonotonicClock);
        SetProgramClockOffset(0.0);
    }
    ~TestClocks()
    {
        SetProgramClockOffset(0.0);
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
    }
    TestClocks(const TestClocks&) = delete;
    TestClocks& operator=(const TestClocks&) = delete;
};

// Real time passing: the wall and the monotonic clock move together.
inline void PassTime(double seconds)
{
    g_testWallClock += seconds;
    g_testMonotonicClock += seconds;
}

// Runs heartbeat ticks, the wall and the monotonic clock advancing 100 ms
// before each.
inline void TickFor(int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        PassTime(0.1);
        CHeartbeat::Tick();
    }
}

// 12:00:00 UTC on 1 June 2026.
inline double NoonFirstOfJune2026()
{
    return DateToSeconds(2026, 6, 1) + 12 * 3600.0;
}

// "ddmm.mmmm" or "dddmm.mmmm" of the magnitude, written apart from the
// program's own writer: in ten-thousandths of a minute, so that minutes
// never round up to 60.
inline std::string DegreesMinutes(double degrees, int degreeDigits)
{
    const auto units = static_cast<long long>(std::llround(std::fabs(degrees) * 600000.0));
    char text[32];
    std::snprintf(
        text, sizeof text, "%0*lld%02lld.%04lld", degreeDigits, units / 600000, units % 600000 / 10000, units % 10000);
    return text;
}

inline std::string LatitudeFields(double latitude)
{
    return DegreesMinutes(latitude, 2) + (latitude < 0 ? ",S" : ",N");
}

inline std::string LongitudeFields(double longitude)
{
    return DegreesMinutes(longitude, 3) + (longitude < 0 ? ",W" : ",E");
}

// "hhmmss.ss" and "ddmmyy" of a UTC time.
inline std::string TimeField(double seconds)
{
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm utc {};
    gmtime_r(&whole, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%02d%02d%05.2f", utc.tm_hour, utc.tm_min, utc.tm_sec + (seconds - whole));
    return text;
}

inline std::string DateField(double seconds)
{
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm utc {};
    gmtime_r(&whole, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%02d%02d%02d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
    return text;
}

// A complete RMC line with its checksum.
inline std::string RMCLine(double time, double latitude, double longitude, double speed, double course,
    const char* talker = "GP", bool valid = true)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%.1f,%.1f", speed, course);
    return WithChecksum(std::string("$") + talker + "RMC," + TimeField(time) + (valid ? ",A," : ",V,")
        + LatitudeFields(latitude) + "," + LongitudeFields(longitude) + "," + numbers + "," + DateField(time)
        + (valid ? ",,,A" : ",,,N"));
}

inline std::string GGALine(double time, double latitude, double longitude, int quality, double dilution,
    double altitude, const char* talker = "GP")
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d,08,%.1f,%.1f", quality, dilution, altitude);
    return WithChecksum(std::string("$") + talker + "GGA," + TimeField(time) + "," + LatitudeFields(latitude) + ","
        + LongitudeFields(longitude) + "," + numbers + ",M,46.0,M,,");
}

// What a listener saw of one published position.
struct SeenFix {
    std::int32_t fixType;
    double fixTime;
    double latitude;
    double longitude;
    float averagedSpeed;
    float averagedCourse;
    double altitude;
    std::int32_t source;
};

class FixLog final : public Listener<CDataGPSPosition> {
public:
    void OnUpdate(CDataGPSPosition& fix) override
    {
        fixes.push_back({ fix.fixType, fix.fixTime, fix.latitude, fix.longitude, fix.averagedSpeed, fix.averagedCourse,
            fix.altitude, fix.source });
    }
    std::vector<SeenFix> fixes;
};

// Counts publications on a channel.
template <typename T> class PublicationCount final : public Listener<T> {
public:
    void OnUpdate(T&) override { ++count; }
    int count = 0;
};

} // namespace ostrel::test
