// Arbitrary bytes as NMEA input: every line of the input goes through the
// dispatcher, from a connection and without one, with a subscriber on
// every sentence channel and on the raw channel, and the program's feeds
// and stores listening: own ship, true wind, race start, AIS and DSC
// targets with their alerts and marks. Nothing may crash or read outside a
// buffer, and what subscribers receive must hold together: no value that
// is not a number, no place off the globe, courses within a turn. The
// clocks move a minute per input, with the stores' ageing and waiting run after
// each, so that targets come and go.
//
// The process works in a home folder of its own. While a chart tool is
// active fixes leave the magnetic variation alone; the harness says one is,
// so that the model is not computed for every random position.

#include "core/clock/ProgramClock.h"
#include "core/geo/NoValue.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/sentences/AISSentences.h"
#include "instruments/sentences/DSCSentences.h"
#include "instruments/sentences/GPSSentences.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "instruments/sentences/PVTQSentences.h"
#include "instruments/targets/AISTargetManager.h"
#include "instruments/targets/DSCTarget.h"
#include "instruments/targets/TargetMark.h"
#include "instruments/wind/TrueWind.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

template <std::size_t N> void RequireTerminated(const char (&text)[N])
{
    Require(strnlen(text, N) < N);
}

template <typename... Values> void RequireFinite(Values... values)
{
    Require((std::isfinite(values) && ...));
}

void RequirePlace(double latitude, double longitude)
{
    Require(IsOnGlobe(latitude, longitude));
}

// Degrees within a turn, or kNoAngle for none.
void RequireCourse(float degrees)
{
    Require((degrees >= 0.0f && degrees < 360.0f) || degrees == kNoAngle);
}

template <typename T> class Check final : public Listener<T> {
public:
    void OnUpdate(T& sentence) override { Inspect(sentence); }

private:
    static void Inspect(CNEMA_AIS::CAIS_Sentence& m)
    {
        RequireTerminated(m.shipTypeText);
        RequireTerminated(m.callSign);
        RequireTerminated(m.vendorId);
        RequireTerminated(m.name);
        RequireTerminated(m.destination);
        Require(m.messageType <= 63);
        Require(m.mmsi < (1u << 30));
        // 27 and 28 signed bits of 1/600000 degree.
        Require(std::fabs(m.latitude) < 112.0 && std::fabs(m.longitude) < 224.0);
    }
    static void Inspect(CNMEA_DSC::DSC& call)
    {
        if (call.HasPosition())
            Require(std::fabs(call.latitude) <= 90.0 && std::fabs(call.longitude) <= 180.0);
        Require(call.mmsi >= 0 && call.mmsi <= 999999999);
    }
    static void Inspect(CNMEA_DSC::DSE& expansion)
    {
        Require(expansion.mmsi >= 0 && expansion.mmsi <= 999999999);
        RequireFinite(expansion.speed);
        Require(expansion.course >= 0.0f && expansion.course < 360.0f);
    }
    static void Inspect(CNMEA_GPS::RMC& rmc)
    {
        if (rmc.hasPosition)
            RequirePlace(rmc.latitude, rmc.longitude);
        RequireFinite(rmc.time, rmc.speedOverGround, rmc.magneticVariation);
        RequireCourse(rmc.courseOverGround);
    }
    static void Inspect(CNMEA_GPS::GGA& gga)
    {
        if (gga.hasPosition)
            RequirePlace(gga.latitude, gga.longitude);
        RequireFinite(gga.altitude, gga.horizontalDilution);
    }
    static void Inspect(CNMEA_GPS::VTG& vtg)
    {
        RequireFinite(vtg.speedOverGround);
        RequireCourse(vtg.courseOverGround);
    }
    static void Inspect(CNMEA_GPS::GSA& gsa)
    {
        RequireFinite(gsa.positionDilution, gsa.horizontalDilution, gsa.verticalDilution);
    }
    static void Inspect(CNMEA_GPS::GSV& gsv)
    {
        for (const CNMEA_GPS::GSV::Satellite& satellite : gsv.satellites)
            Require(satellite.elevation <= 90 && satellite.azimuth < 360);
    }
    static void Inspect(CNMEA_Instruments::DBT& s) { RequireFinite(s.depth); }
    static void Inspect(CNMEA_Instruments::DPT& s) { RequireFinite(s.depth, s.waterlineOffset, s.keelOffset); }
    static void Inspect(CNMEA_Instruments::HDG& s)
    {
        Require(s.heading >= 0.0 && s.heading < 360.0);
        RequireFinite(s.deviation, s.magneticVariation);
    }
    static void Inspect(CNMEA_Instruments::MTW& s) { RequireFinite(s.temperature); }
    static void Inspect(CNMEA_Instruments::MWD& s)
    {
        RequireFinite(s.windSpeed);
        RequireCourse(s.windDirection);
    }
    static void Inspect(CNMEA_Instruments::MWV& s)
    {
        RequireFinite(s.windSpeed);
        RequireCourse(s.windAngle);
    }
    static void Inspect(CNMEA_Instruments::RPM& s) { RequireFinite(s.engine1, s.engine2); }
    static void Inspect(CNMEA_Instruments::RSA& s) { RequireFinite(s.rudderAngle, s.smoothedRudderAngle); }
    static void Inspect(CNMEA_Instruments::VHW& s)
    {
        RequireFinite(s.speedThroughWater);
        Require(s.magneticHeading >= 0.0 && s.magneticHeading < 360.0);
    }
    static void Inspect(CNMEA_Instruments::XDR& s) { RequireFinite(s.first.value, s.second.value); }
    static void Inspect(NMEA_PVTQ::SetStartTimer& s) { RequireFinite(s.startTime); }
    static void Inspect(NMEA_PVTQ::SetStartLine& s)
    {
        RequirePlace(s.leftLatitude, s.leftLongitude);
        RequirePlace(s.rightLatitude, s.rightLongitude);
    }
    static void Inspect(CNMEA_Raw& raw)
    {
        const std::size_t length = strnlen(raw.text, sizeof raw.text);
        Require(length < sizeof raw.text);
        Require(length >= 2 && raw.text[length - 2] == '\r' && raw.text[length - 1] == '\n');
    }
    static void Inspect(CDataGPSPosition& fix)
    {
        Require(fix.fixType >= CDataGPSPosition::kNoFix && fix.fixType <= CDataGPSPosition::kManual);
        Require(fix.source >= CDataSpeedDirection::kNoSource && fix.source <= CDataSpeedDirection::kGPSCourse);
        Require(!IsValidCoordinate(fix.latitude) || fix.HasPosition());
        Require(CDataSpeedDirection::IsPossibleSpeed(fix.gpsSpeed));
        RequireCourse(fix.gpsCourse);
    }
    static void Inspect(CDataGPSSatelliteSignals& table)
    {
        for (const CDataGPSSatelliteSignals::Satellite& satellite : table.satellites)
            Require(satellite.inUse <= 1);
    }
    static void Inspect(CDataTrueWind& wind)
    {
        for (const CDataTrueWind::Record* record : { &wind.instant, &wind.averaged }) {
            Require(std::isfinite(record->speed) && record->speed >= 0.0f);
            Require(record->direction >= 0.0f && record->direction <= 360.0f);
        }
    }
    static void Inspect(CDSCTarget& call)
    {
        Require(std::fabs(call.latitude) < 91.0 && std::fabs(call.longitude) < 181.0);
        Require(call.natureOfDistress >= CDSCTarget::kNotDistress && call.natureOfDistress <= 255);
    }
    static void Inspect(COverlayObject& object)
    {
        if (object.Kind() != COverlayObject::kAISTarget || object.ChangeState() == COverlayObject::kDeleted)
            return;
        const auto& target = static_cast<CAISTarget&>(object);
        // A target never placed (static data alone, or reports without a
        // position) is announced only when its silence makes it lost.
        if (!target.targetClass || !target.HasPosition()) {
            Require(target.state == CAISTarget::kLostContact);
            return;
        }
        Require(target.statusText != nullptr);
        Require(CNEMA_AIS::IsAISPositionAvailable(target.latitude, target.longitude));
        Require(target.HasHeading() || target.dampedHeading == kNoAngle);
        Require(target.HasCourse() || target.gpsCourse == kNoAngle);
        Require(std::isfinite(target.tcpa) && target.cpa > 0.0f);
        Require(target.mmsiText == std::to_string(target.mmsi));
    }
    static void Inspect(CNMEASentence&) { }
};

// Alerts must come with a title.
class AlertCheck final : public UserNotificationManager::UserInterface {
public:
    void add(std::int32_t, const std::string& title, const std::string&) override { Require(!title.empty()); }
    void remove(std::int32_t) override { }
};

void CheckMark(const CTargetMark& mark)
{
    Require(mark.name.rfind("AIS MOB: ", 0) == 0 || mark.name.rfind("DSC:", 0) == 0);
    Require(std::fabs(mark.latitude) < 91.0 && std::fabs(mark.longitude) < 181.0);
}

double g_clock = 1.78e9;

double FuzzClock()
{
    return g_clock;
}

struct Subscribers {
    Check<CNMEA_Raw> raw;
    Check<CNMEA_GPS::RMC> rmc;
    Check<CNMEA_GPS::GGA> gga;
    Check<CNMEA_GPS::VTG> vtg;
    Check<CNMEA_GPS::GSA> gsa;
    Check<CNMEA_GPS::GSV> gsv;
    Check<CNEMA_AIS::VDM> vdm;
    Check<CNEMA_AIS::VDO> vdo;
    Check<CNMEA_DSC::DSC> dsc;
    Check<CNMEA_DSC::DSE> dse;
    Check<CNMEA_Instruments::DBT> dbt;
    Check<CNMEA_Instruments::DPT> dpt;
    Check<CNMEA_Instruments::HDG> hdg;
    Check<CNMEA_Instruments::MTW> mtw;
    Check<CNMEA_Instruments::MWD> mwd;
    Check<CNMEA_Instruments::MWV> mwv;
    Check<CNMEA_Instruments::RPM> rpm;
    Check<CNMEA_Instruments::RSA> rsa;
    Check<CNMEA_Instruments::VHW> vhw;
    Check<CNMEA_Instruments::XDR> xdr;
    Check<NMEA_PVTQ::SetStartTimer> startTimer;
    Check<NMEA_PVTQ::SetStartLine> startLine;
    Check<NMEA_PVTQ::AcknowledgeNotifications> acknowledge;
    Check<CDataGPSPosition> position;
    Check<CDataGPSSatelliteSignals> satellites;
    Check<CDataTrueWind> wind;
    Check<CDSCTarget> dscCalls;
    Check<COverlayObject> overlays;
};

void FeedLine(const std::uint8_t* data, std::size_t size, CDataConnection* source)
{
    // Exactly the bytes of the line and a NUL, so that any read past the
    // end is caught.
    std::vector<char> line(data, data + size);
    line.push_back('\0');
    ProcessNMEASentence(line.data(), source);
}

} // namespace

namespace {

char g_home[] = "/tmp/fuzz_nmea_dispatch.XXXXXX";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Require(mkdtemp(g_home) != nullptr);
    std::atexit([] { rmdir(g_home); });
    setenv("HOME", g_home, 1);
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        unsetenv(variable);
    SetChartToolActiveQuery([] { return true; });
    SetWallClockSource(FuzzClock);
    SetMonotonicClockSource(FuzzClock);
    SetTargetMarkHandler(CheckMark);
    static AlertCheck alerts;
    UserNotifications().AddUserInterface(&alerts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Subscribers subscribers;
    static CNoConnection connection;

    std::size_t start = 0;
    int index = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            FeedLine(data + start, i - start, (index++ % 2) ? &connection : nullptr);
            start = i + 1;
        }
    }

    CNMEA_Raw composed;
    const std::size_t length = size < sizeof composed.text ? size : sizeof composed.text;
    std::memcpy(composed.text, data, length);
    SendNMEASentence(composed);

    g_clock += 61.0;
    AISTargets().countdown = 1;
    DSCTargets().countdown = 1;
    CHeartbeat::Tick();
    return 0;
}
