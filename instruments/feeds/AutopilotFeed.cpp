/*
 * Turns each navigation update into one autopilot sentence. Update first drops out when there is
 * no target or no channel, then compares the mark with the last one to settle the arrival letter
 * and the waypoint name, and finally formats position, distances and closing speed. The remembered
 * mark and name are the only state kept between updates.
 */
#include "instruments/feeds/AutopilotFeed.h"

#include "core/geo/GeoTables.h"
#include "core/text/StringUtils.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/sentences/NMEAFields.h"
#include "instruments/sentences/NMEASentence.h"

#include <cctype>
#include <cmath>

namespace {

constexpr std::size_t kWaypointIdLength = 6;

// The alphanumeric characters of the name, upper-cased, at most six.
std::string WaypointId(const std::string& name)
{
    std::string id;
    for (const char c : name) {
        if (id.size() == kWaypointIdLength)
            break;
        // The cast matters where char is signed: a byte of a UTF-8 letter would be negative, which
        // isalnum does not allow. "St. Mary's 2" gives "STMARY".
        if (std::isalnum(static_cast<unsigned char>(c)))
            id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return id;
}

// Knots towards the target along the own ship's direction; 0 without a fix.
double ClosingVelocity(const CAutopilotTarget& target)
{
    const COverlayGPSPosition& ship = OwnShip();
    if (ship.fixType == CDataGPSPosition::kNoFix)
        return 0.0;
    // The dot product of the two directions: 6 knots at 60 degrees off the target closes at 3, and
    // sailing away gives a negative value.
    const double along
        = ship.selectedDirection.east * target.towardsEast + ship.selectedDirection.north * target.towardsNorth;
    return ship.GetSpeed() * along;
}

} // namespace

CFeed_AutopilotRMB& CFeed_AutopilotRMB::Instance()
{
    static CFeed_AutopilotRMB feed;
    return feed;
}

// $ECRMB,status,xte,steer,origin,destination,lat,N/S,lon,E/W,range,bearing,closing,arrival,mode
void CFeed_AutopilotRMB::Update(const CAutopilotTarget* target)
{
    // Forgetting the mark makes the next target count as a first one, sent with "V".
    if (!target || !Listener<CNMEA_Raw>::Channel()) {
        m_lastTarget = nullptr;
        return;
    }
    char arrival = 'V';
    if (target->mark != m_lastTarget) {
        if (m_lastTarget)
            arrival = 'A';
        m_lastTarget = target->mark;
        // Taken only when the mark changes, so a mark renamed while it is the target keeps its
        // earlier id.
        m_waypointId = WaypointId(target->name);
    }
    char north = 'N';
    char east = 'E';
    const std::string latitude = FormatNMEALatitude(target->latitude, north);
    const std::string longitude = FormatNMEALongitude(target->longitude, east);
    // Right of the leg, the autopilot steers left.
    const char steer = target->crossTrackError > 0.0 ? 'L' : 'R';
    // The error goes out unsigned, its side carried by the steer letter: 926 m right of the leg
    // gives 0.50000 and L.
    SendNMEASentence(FormatString("$ECRMB,A,%.5f,%c,X,%s,%s,%c,%s,%c,%.5f,%.1f,%.2f,%c,A",
        std::fabs(target->crossTrackError) / kMetresPerNauticalMile, steer, m_waypointId.c_str(), latitude.c_str(),
        north, longitude.c_str(), east, target->distance / kMetresPerNauticalMile, target->bearing,
        ClosingVelocity(*target), arrival));
}
