// CFeedRMC_to_GPSPosition: GPS and compass sentences into the own ship.
// RMC gives position, course, speed and GPS time, which the program clock
// follows once most sources agree on it; a fix carries a time only when
// the clock can vouch for it. GGA gives altitude, dilution,
// satellites in use and the fix quality (and, while no RMC comes, the
// position and its time of day); VTG course and speed without RMC; GSA and
// GSV the satellites; HDG the compass heading. A combined receiver's
// sentences win over a GPS receiver's, and those over other systems',
// while the fix lasts.

#include "instruments/feeds/GPSFeed.h"

#include "core/clock/ProgramClock.h"
#include "core/geo/Angles.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "instruments/sentences/GPSSentences.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "instruments/sentences/NMEASource.h"
#include "platform/Barometer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr char kCombinedTalker = 'N';
constexpr char kGPSTalker = 'P';

// GGA quality 0 to 8 as a fix type; higher qualities leave the fix type.
constexpr std::int32_t kFixTypeOfQuality[] = { CDataGPSPosition::kNoFix, CDataGPSPosition::kGPSFix,
    CDataGPSPosition::kDifferential, CDataGPSPosition::kPrecise, CDataGPSPosition::kRTK, CDataGPSPosition::kRTK,
    CDataGPSPosition::kEstimated, CDataGPSPosition::kManual, CDataGPSPosition::kSimulated };

bool FromSimulation(const CNMEASentence& sentence)
{
    return sentence.source && sentence.source->isSimulation;
}

// The connection a sentence came from, as the program clock and the own
// ship tell sources apart.
TimeSource TimeSourceOf(const CNMEASentence& sentence)
{
    return sentence.source ? sentence.source->Serial() : kNoTimeSource;
}

template <typename Sentence> double PublishTime()
{
    return Listener<Sentence>::Channel()->PublishTime();
}

class CFeedRMC_to_GPSPosition final : Listener<CNMEA_GPS::RMC>,
                                      Listener<CNMEA_GPS::GGA>,
                                      Listener<CNMEA_GPS::VTG>,
                                      Listener<CNMEA_GPS::GSV>,
                                      Listener<CNMEA_GPS::GSA>,
                                      Listener<CNMEA_Instruments::HDG>,
                                      Listener<CDataGPSPosition> {
public:
    CFeedRMC_to_GPSPosition() = default;

    // GGA and VTG count again until the next RMC.
    void ForgetRMC() { m_rmcSeen = false; }

private:
    // A fix lost: the receiver that sent RMC may be gone. An invalid RMC
    // loses the fix too, and counts as seen again once it is processed.
    void OnUpdate(CDataGPSPosition& fix) override
    {
        if (fix.fixType == CDataGPSPosition::kNoFix)
            ForgetRMC();
    }

    // $--RMC: position, course, speed, date and time. A speed no vessel
    // has tells of a faulty receiver: the sentence gives no fix.
    // Its time votes before the talker rule, so that no other receiver's
    // sentences keep it from the vote.
    void OnUpdate(CNMEA_GPS::RMC& rmc) override
    {
        if (!CDataSpeedDirection::IsPossibleSpeed(rmc.speedOverGround))
            return;
        const double time = FixTime(rmc);
        if (!AcceptTalker(m_rmcTalker, rmc.talker))
            return;
        COverlayGPSPosition& ship = OwnShip();
        ship.fixTime = time;
        if (!rmc.hasPosition || (rmc.latitude == 0.0 && rmc.longitude == 0.0))
            return;
        ship.SetPositionSource(this);
        ship.SetPosition(rmc.latitude, rmc.longitude);
        ship.SetCourseSpeed(rmc.courseOverGround, rmc.speedOverGround);
        if (!rmc.valid)
            ship.fixType = CDataGPSPosition::kNoFix;
        else if (FromSimulation(rmc))
            ship.fixType = CDataGPSPosition::kSimulated;
        else if (ship.fixType == CDataGPSPosition::kNoFix)
            ship.fixType = CDataGPSPosition::kGPSFix;
        ship.UpdateFix(TimeSourceOf(rmc));
        m_rmcSeen = true;
    }

    // $--GGA: altitude, dilution, satellites in use, fix quality.
    void OnUpdate(CNMEA_GPS::GGA& gga) override
    {
        COverlayGPSPosition& ship = OwnShip();
        const double time = PublishTime<CNMEA_GPS::GGA>();
        if (gga.hasAltitude)
            ship.Update(gga.altitude, BarometricPressure(), time);
        ship.horizontalDilution = gga.horizontalDilution;
        ship.dilutionInMetres = false;
        ship.satellitesInUse = gga.satellitesUsed;
        if (gga.fixQuality >= 0 && gga.fixQuality < std::int32_t(std::size(kFixTypeOfQuality)))
            ship.fixType = kFixTypeOfQuality[gga.fixQuality];
        if (FromSimulation(gga))
            ship.fixType = CDataGPSPosition::kSimulated;
        if (!m_rmcSeen && gga.hasPosition && !(gga.latitude == 0.0 && gga.longitude == 0.0)) {
            ship.SetPosition(gga.latitude, gga.longitude);
            ship.SetPositionSource(this);
            ship.fixTime = FixTime(gga);
            ship.UpdateFix(TimeSourceOf(gga));
        }
    }

    // $--VTG: course and speed, while no RMC gives them.
    void OnUpdate(CNMEA_GPS::VTG& vtg) override
    {
        if (!m_rmcSeen && CDataSpeedDirection::IsPossibleSpeed(vtg.speedOverGround))
            OwnShip().SetCourseSpeed(vtg.courseOverGround, vtg.speedOverGround);
    }

    // $--GSA: the satellites used in the fix.
    void OnUpdate(CNMEA_GPS::GSA& gsa) override
    {
        std::copy(std::begin(gsa.satellitesUsed), std::end(gsa.satellitesUsed), m_usedIds);
        OwnShip().satellitesInUse = static_cast<std::int32_t>(
            std::count_if(std::begin(m_usedIds), std::end(m_usedIds), [](std::uint8_t id) { return id != 0; }));
    }

    // $--GSV: one message of the satellites in view.
    void OnUpdate(CNMEA_GPS::GSV& gsv) override
    {
        if (gsv.messageNumber < 1 || gsv.messageNumber > gsv.numberOfMessages)
            return;
        if (!AcceptTalker(m_gsvTalker, gsv.talker))
            return;
        COverlayGPSPosition& ship = OwnShip();
        ship.satellitesInView = gsv.satellitesInView;
        if (gsv.messageNumber == 1)
            std::fill(std::begin(ship.satellites), std::end(ship.satellites), CDataGPSSatelliteSignals::Satellite {});
        const std::int64_t first = (std::int64_t(gsv.messageNumber) - 1) * CNMEA_GPS::GSV::kSatellitesPerMessage;
        for (int k = 0; k < CNMEA_GPS::GSV::kSatellitesPerMessage; ++k) {
            const CNMEA_GPS::GSV::Satellite& seen = gsv.satellites[k];
            const std::int64_t index = first + k;
            if (seen.id == 0 || index >= CDataGPSSatelliteSignals::kSatellites)
                continue;
            CDataGPSSatelliteSignals::Satellite& entry = ship.satellites[index];
            entry.id = seen.id;
            entry.signalStrength = static_cast<std::uint8_t>(std::min<std::uint16_t>(seen.signalToNoise, 255));
            entry.inUse = std::find(std::begin(m_usedIds), std::end(m_usedIds), seen.id) != std::end(m_usedIds);
            entry.elevation = seen.elevation;
            entry.azimuth = seen.azimuth;
        }
        if (gsv.messageNumber == gsv.numberOfMessages)
            Listener<CDataGPSSatelliteSignals>::Publish(ship);
    }

    // $--HDG: the magnetic compass heading, corrected and damped.
    void OnUpdate(CNMEA_Instruments::HDG& hdg) override
    {
        const COwnShipSettings& settings = OwnShipSettings();
        const float heading
            = ApplyCompassDeviation(settings.deviation, static_cast<float>(hdg.heading)) + g_units->magneticVariation;
        if (!std::isfinite(heading))
            return;
        OwnShip().DampHeading(
            WrapDegrees(heading), PublishTime<CNMEA_Instruments::HDG>(), settings.compassDampingTimeConstant);
    }

    // The RMC's date and time: a simulation keeps its own times and leaves
    // the program clock alone; a valid RMC's are offered to the clock.
    static double FixTime(const CNMEA_GPS::RMC& rmc)
    {
        if (rmc.HasTime() && FromSimulation(rmc))
            return rmc.time;
        return FixTimeOf(
            rmc.HasTime() && rmc.valid ? rmc.time : kNoTime, PublishTime<CNMEA_GPS::RMC>(), TimeSourceOf(rmc));
    }

    // The GGA's time of day, when its receiver has a fix: offered to the
    // clock, which dates it. A simulation's GGA comes on the clock alone.
    static double FixTime(const CNMEA_GPS::GGA& gga)
    {
        if (!gga.hasTimeOfDay || gga.fixQuality <= 0 || FromSimulation(gga))
            return VouchedClockTime(PublishTime<CNMEA_GPS::GGA>());
        return FixTimeOfDay(gga.timeOfDay, TimeSourceOf(gga));
    }

    // Whether a sentence of the talker letter is taken, remembering the
    // letter when it is.
    static bool AcceptTalker(char& remembered, char letter)
    {
        if (letter != remembered && letter != kCombinedTalker) {
            if (OwnShip().fixType == CDataGPSPosition::kNoFix)
                remembered = 0;
            if (letter == kGPSTalker && remembered == kCombinedTalker)
                return false;
            if (letter != kGPSTalker && (remembered == kCombinedTalker || remembered == kGPSTalker))
                return false;
        }
        remembered = letter;
        return true;
    }

    std::uint8_t m_usedIds[CNMEA_GPS::GSA::kSatellites] = {};
    char m_gsvTalker = 0;
    char m_rmcTalker = 0;
    bool m_rmcSeen = false;
};

CFeedRMC_to_GPSPosition g_gpsFeed;

} // namespace

void ForgetRMCReceiver()
{
    g_gpsFeed.ForgetRMC();
}
