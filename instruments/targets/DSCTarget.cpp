/*
 * Joins each positioned DSC call to the expansion that may follow it, then turns the finished call
 * into a mark and, for distress, an alert. A call waits in m_pending under its MMSI while
 * expansion sentences amend it. Publish takes it out and sends it on Listener<CDSCTarget>, where
 * CDSC_to_Mark picks it up. That happens at once when no expansion is announced, on the last
 * expansion sentence, or from the heartbeat when the wait is over.
 */
#include "instruments/targets/DSCTarget.h"

#include "core/clock/ProgramClock.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/targets/TargetMark.h"

#include <QColor>

namespace {

constexpr double kDegreesPerExtensionUnit = 1.0 / 600000.0; // ten-thousandths of a minute
constexpr std::int32_t kHeartbeatTicks = 10;

// The position in this table is the code: 0 gives "Fire", 10 gives "Man overboard". A new text may
// only go at the end.
const char* const kNatureTexts[] = { "Fire", "Flooding", "Collision", "Grounding", "Listing", "Sinking", "Disabled",
    "Distress", "Abandoning ship", "Piracy", "Man overboard" };

const QColor kDistressColour(255, 0, 0);
const QColor kOtherCallColour(0, 255, 0);

CDSCTargetManager g_dscTargets;
CDSC_to_Mark g_dscMarks;

} // namespace

CDSCTargetManager& DSCTargets()
{
    return g_dscTargets;
}

CDSCTargetManager::CDSCTargetManager()
    : CHeartbeat::Counter(kHeartbeatTicks)
{ }

// $--DSC: a call; one without a position is ignored.
void CDSCTargetManager::OnUpdate(CNMEA_DSC::DSC& call)
{
    if (!call.HasPosition())
        return;
    const auto mmsi = static_cast<std::uint32_t>(call.mmsi);
    // A second call from the same MMSI reuses the waiting entry, so it overwrites the first and
    // starts the wait afresh.
    Pending& pending = m_pending[mmsi];
    pending.heardAt = MonotonicNow();
    CDSCTarget& entry = pending.call;
    entry.mmsi = mmsi;
    entry.latitude = call.latitude;
    entry.longitude = call.longitude;
    // Cleared because a reused entry may still hold the course and speed of an earlier expansion.
    entry.course = 0.0f;
    entry.speed = 0.0f;
    entry.time = Listener<CNMEA_DSC::DSC>::Channel()->PublishTime();
    entry.quadrant = call.quadrant;
    entry.natureOfDistress = call.formatSpecifier == kDistressFormat ? call.natureOfDistress : CDSCTarget::kNotDistress;
    if (!call.expansionFollows)
        Publish(m_pending.find(mmsi));
}

// $--DSE: the expansion of a pending call. The finer position digits point
// away from the equator and the prime meridian.
void CDSCTargetManager::OnUpdate(CNMEA_DSC::DSE& expansion)
{
    // No entry means the call had no position, was never heard or has already been published; its
    // expansion is dropped.
    const auto pending = m_pending.find(static_cast<std::uint32_t>(expansion.mmsi));
    if (pending == m_pending.end())
        return;
    CDSCTarget& entry = pending->second.call;
    if (expansion.present & CNMEA_DSC::DSE::kEnhancedPosition) {
        const double north = expansion.latitudeExtension * kDegreesPerExtensionUnit;
        const double east = expansion.longitudeExtension * kDegreesPerExtensionUnit;
        // The quadrant flags decide, since a stored latitude of 0 has no usable sign. A southern
        // call at -33.5 with 3000 units (0.005 degrees) becomes -33.505.
        entry.latitude += (entry.quadrant & CDSCTarget::kSouth) ? -north : north;
        entry.longitude += (entry.quadrant & CDSCTarget::kWest) ? -east : east;
    }
    if (expansion.present & CNMEA_DSC::DSE::kCourse)
        entry.course = expansion.course;
    if (expansion.present & CNMEA_DSC::DSE::kSpeed)
        entry.speed = expansion.speed;
    // Earlier sentences only fill in the entry. Publish erases it, so `entry` must not be used
    // afterwards.
    if (expansion.sentenceNumber == expansion.totalSentences)
        Publish(pending);
}

void CDSCTargetManager::OnHeartbeat()
{
    const double now = MonotonicNow();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Taken first because Publish erases `it`; erasing from a std::map leaves iterators to
        // other entries valid.
        const auto next = std::next(it);
        if (it->second.heardAt < now - kExpansionWaitSeconds)
            Publish(it);
        it = next;
    }
}

// Out of the pending calls before anyone hears of it.
void CDSCTargetManager::Publish(PendingMap::iterator pending)
{
    // A copy, because the erase below destroys the entry.
    CDSCTarget call = pending->second.call;
    m_pending.erase(pending);
    Listener<CDSCTarget>::Publish(call);
}

CDSC_to_Mark::CDSC_to_Mark()
{
    UserNotifications();
}

std::string CDSC_to_Mark::NatureText(std::int32_t nature)
{
    // Both ends are checked, so 11 or a negative code falls through to the numbered text.
    if (nature >= 0 && nature < static_cast<std::int32_t>(std::size(kNatureTexts)))
        return kNatureTexts[nature];
    return FormatString("Distress code %d", nature);
}

void CDSC_to_Mark::OnUpdate(CDSCTarget& call)
{
    CTargetMark mark;
    mark.name = FormatString("DSC:%u", call.mmsi);
    mark.latitude = call.latitude;
    mark.longitude = call.longitude;
    // Other calls get a green mark only: no alert, no comment, and `navigate` stays false.
    if (call.natureOfDistress == CDSCTarget::kNotDistress) {
        mark.colour = kOtherCallColour;
        PlaceTargetMark(mark);
        return;
    }
    const std::string nature = NatureText(call.natureOfDistress);
    std::string text = nature;
    // Stands in until a real distance is known; being below kNavigateRange, it makes the mark the
    // navigation target.
    double distance = kUnknownDistance;
    const CLocalFrame& own = OwnShip().frame;
    if (own.IsSet()) {
        distance = own.DistanceTo(call.latitude, call.longitude);
        std::string distanceText;
        g_units->FormatDistanceWithUnit(static_cast<float>(distance), distanceText);
        text += "\n" + distanceText + " away";
    }
    mark.comment = nature;
    mark.colour = kDistressColour;
    mark.navigate = distance < kNavigateRange;
    // A nine-digit MMSI fits in 32 signed bits, so 235000001 gives the id -235000001.
    UserNotifications().RaiseNotification(-static_cast<std::int32_t>(call.mmsi), "DSC Distress Call", text);
    PlaceTargetMark(mark);
}
