/*
 * Keeps the motion state of the own vessel, draws it over charts and stores it with its settings.
 * A feed stores a fix through SetPosition and the inherited fields, then calls UpdateFix, which
 * refreshes the average, then the odometer, then the direction source, and publishes last. The
 * averaging ring and the odometer leg are measured against earlier fix times, so both start again
 * when the clock goes back. Drawing depends on Project having made the icons before Draw runs.
 * UpdateFix also re-arms the heartbeat watchdog, which withdraws the fix once the feeds fall
 * silent.
 */
#include "instruments/ownship/OverlayGPSPosition.h"

#include "charts/drawing/ColouredIcon.h"
#include "charts/drawing/DrawingHelpers.h"
#include "core/geo/ElevationData.h"
#include "core/geo/GeoTables.h"
#include "core/geo/TableTrig.h"
#include "core/serialization/SerializableChunk.h"
#include "core/settings/PersistantData.h"
#include "core/units/Units.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "overlays/base/ScreenShape.h"
#include "platform/Barometer.h"

#include <QPainter>
#include <QPixmap>
#include <QPointF>

#include <algorithm>
#include <cmath>

// Settings "COverlayGPSPosition": the own-ship settings.
class COverlayGPSPosition::Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("COverlayGPSPosition")
    { }

    void Transfer() override
    {
        COwnShipSettings& settings = OwnShipSettings();
        TransferFloat("vector_scale", settings.vectorScale);
        TransferColor("gc_color2", settings.colour);
        TransferDouble("averaging_time", settings.averagingTime);
        TransferBool("show_heading", settings.showHeading);
        TransferBool("show_vector", settings.showVector);
        TransferInt("record_in_background_mode", settings.recordInBackgroundMode);
        TransferBool("use_averaged_direction", settings.useAveragedDirection);
        TransferBool("screen_keep_alive", settings.screenKeepAlive);
        TransferBool("showOnLockScreen", settings.showOnLockScreen);
        TransferFloat("compass_damping_time_const", settings.compassDampingTimeConstant);
        // The deviation table travels as text: it is formatted here for writing and parsed back
        // below only when reading.
        std::string calibration = FormatDeviationTable(settings.deviation);
        TransferString("compass_calibration", calibration);
        TransferFloat("range_ring_radius", settings.rangeRingRadius);
        TransferInt("num_range_rings", settings.numRangeRings);
        if (!IsWriting()) {
            ParseDeviationTable(calibration, settings.deviation);
            // Goes through SetColor because the symbol has its own copy of the colour and its
            // icons may already be made in the old one.
            OwnShip().SetColor(settings.colour);
        }
    }
};

struct COverlayGPSPosition::Icons {
    QPixmap current;
    QPixmap alternate; // swaps with the current one at every fix
    QPixmap grey; // without a fix
    double offset = 0.0; // from the position to the top-left corner, logical pixels
    double ratio = 0.0; // the device pixel ratio they were made for
};

namespace {

const QColor kNoFixGrey(128, 128, 128);

// The heading triangle, in screen pixels before the device pixel ratio.
constexpr double kTriangleHalfWidth = 6.956522;
constexpr double kTriangleHeight = 16.0;

// The odometer closes a leg after this long at speed, or after this long
// once the GPS velocity has changed.
constexpr double kLegSeconds = 60.0;
constexpr double kLegMinimumSpeed = 1.0; // knots, averaged
constexpr double kTurnLegSeconds = 10.0;

constexpr double kMaximumAveragedSpeed = 200.0; // knots; faster is a glitch
constexpr double kAveragingMinimumSpeed = 0.1; // knots
constexpr int kTerrainZoom = 12;
constexpr double kDefaultAltitudeTimeConstant = 600.0; // seconds

// The function-local static is constructed on the first call, so a query can be installed during
// another file's static initialisation whatever the order.
ChartToolActiveQuery& ChartToolQuery()
{
    static ChartToolActiveQuery query;
    return query;
}

bool ChartToolActive()
{
    // The first test keeps an empty std::function from being called, which would throw.
    return ChartToolQuery() && ChartToolQuery()();
}

// A constant of 0.01 s or less, including a negative unset one, gives 0 rather than a huge or
// negative factor; 600 s gives about 0.00167.
double InverseOf(double seconds)
{
    return seconds > 0.01 ? 1.0 / seconds : 0.0;
}

void FiniteOr(double& value, double fallback)
{
    if (!std::isfinite(value))
        value = fallback;
}

// Defined before the settings section, so it is constructed first and destroyed last; the
// section's Transfer reaches it through OwnShip().
COverlayGPSPosition g_ownShip;
COverlayGPSPosition::Persistant g_ownShipSection;

} // namespace

COverlayGPSPosition& OwnShip()
{
    return g_ownShip;
}

bool SaveOwnShipSettings()
{
    g_ownShipSection.MarkChanged();
    return PersistantData::SaveAll();
}

void SetChartToolActiveQuery(ChartToolActiveQuery query)
{
    ChartToolQuery() = std::move(query);
}

COverlayGPSPosition::COverlayGPSPosition()
    : COverlayMovingTarget(kOwnShip, kMovingTarget)
    , CHeartbeat::Counter(kWatchdogTicks)
{
    colour = OwnShipSettings().colour;
}

COverlayGPSPosition::~COverlayGPSPosition()
{
    // Sent from the destructor body, while the members and base classes still exist for whoever is
    // notified.
    NotifyChanged(kDeleted);
}

void COverlayGPSPosition::Project(ScreenShape& shape, const CChartGeoref& georef)
{
    // SetColor drops the icons and a move to another screen changes the ratio; both are picked up
    // here, before Draw needs the pixmaps.
    if (!m_icons || m_icons->ratio != DevicePixelRatio())
        BuildIcons();
    COverlayMovingTarget::Project(shape, georef);
}

void COverlayGPSPosition::Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape)
{
    if (!HasPoint(shape, kPositionPoint) || !m_icons)
        return;
    const double ratio = DevicePixelRatio();
    const PlanePoint& position = shape.screenPoints[kPositionPoint];
    const PlanePoint& chartPosition = shape.worldPoints[kPositionPoint];
    const COwnShipSettings& settings = OwnShipSettings();

    // The triangle and the course vector exclude each other. At compass speeds the heading is
    // shown; otherwise a vector needs both a fix and an end point that Project placed away from
    // the position.
    if (source == kCompassHeading) {
        const UnitVector heading = ScreenDirection(view, chartPosition, selectedDirection);
        DrawHeadingTriangle(painter, position, heading.east, heading.north, ratio);
    } else if (fixType != kNoFix && HasPoint(shape, kVectorEndPoint)) {
        DrawVector(painter, shape, ratio);
    }
    if (settings.numRangeRings > 0 && HasPoint(shape, kRingPoint))
        DrawRangeRings(painter, shape, settings.numRangeRings, ratio);

    // Losing the fix leaves the position in place, so the grey icon marks the last known place. It
    // is drawn last, on top of the vector and rings.
    const QPixmap& icon = fixType != kNoFix ? m_icons->current : m_icons->grey;
    const double corner = m_icons->offset;
    DrawPixmapAt(painter, static_cast<float>(position.x - corner), static_cast<float>(position.y - corner), icon);
}

// The base centred on the icon's rim, the apex ahead along the heading;
// (east, north) is the heading on the screen with y up.
void COverlayGPSPosition::DrawHeadingTriangle(
    QPainter& painter, const PlanePoint& position, float east, float north, double ratio)
{
    const double ax = east;
    // Pixel rows grow downwards, so north is negated once here and the rest works in screen axes.
    const double ay = -static_cast<double>(north);
    const double baseX = position.x + ax * m_icons->offset;
    const double baseY = position.y + ay * m_icons->offset;
    const double halfWidth = kTriangleHalfWidth * ratio;
    const double height = kTriangleHeight * ratio;
    // (-ay, ax) is the heading turned by a right angle and spreads the base. For a heading due
    // east at ratio 1 the apex lies 16 px right of the base centre and the two base corners about
    // 7 px below and above it.
    const QPointF triangle[3] = {
        { baseX - ay * halfWidth, baseY + ax * halfWidth },
        { baseX + ax * height, baseY + ay * height },
        { baseX + ay * halfWidth, baseY - ax * halfWidth },
    };
    SetPainterNoPen(painter);
    SetPainterBrushColor(painter, colour);
    DrawPolygon(painter, triangle, 3);
}

void COverlayGPSPosition::OnHeartbeat()
{
    // Once the fix is lost, further ticks stop here, so the loss is published once until a feed
    // sets a fix type again.
    if (fixType == kNoFix)
        return;
    fixType = kNoFix;
    source = kNoSource;
    selectedDirection = {};
    // The GPS speed was the lost fix's: a later fix without a speed of its
    // own (GGA alone) has none.
    SetCourseSpeed(kNoAngle, 0.0f);
    altitude = kNoHeight;
    lastUpdateTime = 0.0;
    // Published after the fields are cleared, so listeners read the lost state and not the old
    // motion.
    Listener<CDataGPSPosition>::Publish(*this);
    NotifyChanged(kAttributesChanged);
}

bool COverlayGPSPosition::SetPosition(double newLatitude, double newLongitude)
{
    // The no-value pair is not on the globe, so it is let through by name; one missing coordinate
    // alone is still refused.
    const bool none = newLatitude == kNoCoordinate && newLongitude == kNoCoordinate;
    if (!none && !IsOnGlobe(newLatitude, newLongitude))
        return false;
    latitude = newLatitude;
    longitude = newLongitude;
    frame.Init(newLatitude, newLongitude);
    if (mode != kTerrain)
        return true;
    // Cleared before the lookup, so that a place without terrain data reports no height instead of
    // keeping the one from the previous place.
    altitude = kNoHeight;
    float height = 0.0f;
    if (MZElevationData* terrain = MZElevationData::Shared();
        terrain && terrain->GetElevation(newLatitude, newLongitude, height, kTerrainZoom) > 0)
        altitude = height + offset;
    return true;
}

void COverlayGPSPosition::UpdateFix(TimeSource fixSource)
{
    // Re-arms the watchdog for every fix, including those without a time or too close to the last
    // one to be processed.
    countdown = kWatchdogTicks;
    // A fix without a time moves the boat but is neither measured against
    // the fixes before it nor a clock that went back.
    if (HasFixTime() && WentBack(fixSource)) {
        // The clock went back: what was measured against the later times
        // would give negative speeds and stall the averaging. The distance
        // of the open leg was travelled and stays counted.
        m_odometerTotal += m_legLength;
        // Has to follow the addition above, because it zeroes the leg length.
        ForgetMotionHistory();
    } else if (HasFixTime() && fixType != kNoFix && fixTime >= m_lastFixTime + kMinimumFixInterval) {
        // The interval runs from the last processed fix, not the last received. After 100.0, a fix
        // at 100.5 is only published, while one at 101.0 passes the 100.9 limit.
        m_lastFixTime = fixTime;
        if (m_icons)
            std::swap(m_icons->current, m_icons->alternate);
        if (!ChartToolActive())
            g_units->UpdateMagneticVariation(latitude, longitude, fixTime);
        // A second, slower gate: the average and odometer advance about ten times per averaging
        // window. A dilution of 0, meaning none given, passes.
        if (fixTime > m_nextAveragingTime && horizontalDilution < kMaximumAveragingDilution) {
            UpdateAverage();
            UpdateOdometer();
        }
    } else if (HasFixTime() && m_lastFixTime > fixTime) {
        // Another receiver a little behind, or a second dropped.
        m_lastFixTime = 0.0;
    }
    // Comes after the averaging, whose speed and direction it may choose, and before publishing,
    // so listeners get the direction that belongs to this fix.
    SelectSource(OwnShipSettings().useAveragedDirection);
    Listener<CDataGPSPosition>::Publish(*this);
    Listener<CDataSpeedDirection>::Publish(*this);
    NotifyChanged(kGeometryChanged);
}

// Takes the velocity from the straight line between the oldest kept sample and the current
// position, then adds the current position to the ring. Without an older sample the previous
// average stays as it is.
void COverlayGPSPosition::UpdateAverage()
{
    const double window = OwnShipSettings().averagingTime;
    // A window of 30 s spaces samples more than 3 s apart, and the loop below drops those older
    // than 45 s.
    m_nextAveragingTime = fixTime + window / 10.0;

    // Adding the ring size keeps the dividend from going negative: with next index 3 and 5
    // entries, the oldest is (3 - 5 + 10) % 10 = 8.
    const auto oldest = [this] { return (m_ringIndex - m_ringCount + kAveragingEntries) % kAveragingEntries; };
    while (m_ringCount > 0 && m_ring[oldest()].time < fixTime - 1.5 * window)
        --m_ringCount;
    if (m_ringCount > 0) {
        const AveragingEntry& first = m_ring[oldest()];
        const double hours = (fixTime - first.time) / 3600.0;
        if (hours > 0.0) {
            double east = 0.0;
            double north = 0.0;
            // The frame is centred on the current position, so this is the way back to the old
            // sample; the negative divisor turns it into travel. A sample 185.2 m to the west, 36
            // s ago, gives -185.2 / -1852 / 0.01 = 10 knots east.
            frame.ToXY(first.latitude, first.longitude, east, north);
            const double velocityEast = east / -kMetresPerNauticalMile / hours;
            const double velocityNorth = north / -kMetresPerNauticalMile / hours;
            const double speed = std::hypot(velocityEast, velocityNorth);
            averagedSpeed = static_cast<float>(speed);
            averagedSpeedMeasured = true;
            // A glitch still becomes the averaged speed, but it is kept out of the recorded range,
            // where it would stand as the maximum.
            if (speed < kMaximumAveragedSpeed)
                speedRange.Add(averagedSpeed, fixTime);
            if (speed > kAveragingMinimumSpeed) {
                averagedDirection
                    = { static_cast<float>(velocityEast / speed), static_cast<float>(velocityNorth / speed) };
                averagedCourse = TableAtan2Deg(averagedDirection.north, averagedDirection.east);
            } else {
                // Near standstill the direction would be position noise, and the division above
                // would approach 0 / 0.
                averagedDirection = {};
                averagedCourse = kNoAngle;
            }
        }
    }
    // Stored after the measurement, so the sample is not compared with itself. A full ring
    // overwrites its oldest entry.
    m_ring[m_ringIndex] = { latitude, longitude, fixTime };
    m_ringIndex = (m_ringIndex + 1) % kAveragingEntries;
    m_ringCount = std::min(m_ringCount + 1, kAveragingEntries);
}

void COverlayGPSPosition::UpdateOdometer()
{
    // The open leg is measured afresh from its start, not summed fix by fix, so position jitter at
    // rest does not pile up. Without a leg the length stays 0.
    if (m_legStartTime != 0.0)
        m_legLength = frame.DistanceTo(m_legStartLatitude, m_legStartLongitude);
    // A start time of 0 makes the first leg open as soon as the averaged speed exceeds 1 knot,
    // adding nothing to the total.
    const bool atSpeed = fixTime > m_legStartTime + kLegSeconds && averagedSpeed > kLegMinimumSpeed;
    // The source and selected direction are still those of the previous UpdateFix, since
    // SelectSource runs later. Closing the leg at a turn keeps the straight line from cutting the
    // corner.
    const bool turned = fixTime > m_legStartTime + kTurnLegSeconds && source == kGPSCourse && VelocityChanged();
    if (!atSpeed && !turned)
        return;
    // Moving the length into the total and zeroing it together leaves Odometer() unchanged when a
    // leg closes.
    m_odometerTotal += m_legLength;
    m_legLength = 0.0;
    m_legStartLatitude = latitude;
    m_legStartLongitude = longitude;
    m_legStartTime = fixTime;
}

bool COverlayGPSPosition::WentBack(TimeSource fixSource)
{
    const auto own = std::find_if(m_sourceFixTimes.begin(), m_sourceFixTimes.end(),
        [fixSource](const SourceFixTime& entry) { return entry.source == fixSource; });
    // A known source is judged by its own last time alone, so two receivers whose clocks differ do
    // not keep resetting each other's averaging.
    double last = m_lastFixTime;
    if (own != m_sourceFixTimes.end()) {
        last = own->time;
        m_sourceFixTimes.erase(own);
    } else {
        for (const SourceFixTime& other : m_sourceFixTimes)
            last = std::max(last, other.time);
        // Erasing and appending keeps the list in order of use, so the front entry is the source
        // silent for longest.
        if (m_sourceFixTimes.size() == kSourcesKept)
            m_sourceFixTimes.erase(m_sourceFixTimes.begin());
    }
    // Stored even when the time went back, so the source's next fix is compared with the new clock
    // and the reset does not repeat.
    m_sourceFixTimes.push_back({ fixSource, fixTime });
    return fixTime < last - kGPSTimeTolerance;
}

// Discards the open leg without counting it, so a caller that wants it kept has to add it to the
// total first. The total, the speed range and the source times remain.
void COverlayGPSPosition::ForgetMotionHistory()
{
    m_lastFixTime = 0.0;
    m_ringIndex = 0;
    m_ringCount = 0;
    averagedSpeed = 0.0f;
    averagedSpeedMeasured = false;
    averagedCourse = kNoAngle;
    averagedDirection = {};
    m_nextAveragingTime = 0.0;
    m_legLength = 0.0;
    m_legStartLatitude = kNoCoordinate;
    m_legStartLongitude = kNoCoordinate;
    m_legStartTime = 0.0;
}

void COverlayGPSPosition::ResetHistory()
{
    ForgetMotionHistory();
    // Otherwise a restart at an earlier time would look like a clock that went back.
    m_sourceFixTimes.clear();
    speedRange.Reset();
}

void COverlayGPSPosition::SetAltitudeOptions(
    double newTimeConstant, std::uint32_t altitudeMode, double wantedAltitude, double newPressureTimeConstant)
{
    timeConstant = newTimeConstant;
    inverseTimeConstant = newTimeConstant > 0.0 ? 1.0 / newTimeConstant : 0.0;
    pressureTimeConstant = newPressureTimeConstant;
    inversePressureTimeConstant = newPressureTimeConstant > 0.0 ? 1.0 / newPressureTimeConstant : 0.0;
    const double previousUpdateTime = lastUpdateTime;
    lastUpdateTime = 0.0;
    mode = altitudeMode;
    if (mode == kOff) {
        MZElevationData::DestroyShared();
        return;
    }
    MZElevationData::CreateShared();
    // Runs the filter once on the last GPS altitude to get an output under the new options. With
    // no earlier update the elapsed time equals the time constant, so the smoothing step is
    // exactly 1: a constant of 20 s gives 20 × 0.05, and the GPS altitude is reached at once.
    Update(lastGPSAltitude, BarometricPressure(), previousUpdateTime != 0.0 ? previousUpdateTime : newTimeConstant);
    // Without an output there is nothing to set the offset against.
    if (IsValidHeight(altitude)) {
        // If the output reads 12 with an offset of 2 and 15 is wanted, the offset becomes 5, and
        // later outputs continue from 15.
        offset += wantedAltitude - altitude;
        altitude = wantedAltitude;
    }
}

// The icons are made again at the next projection, when the screen's
// pixel ratio is known.
void COverlayGPSPosition::SetColor(const QColor& symbolColour)
{
    colour = symbolColour;
    m_icons.reset();
}

void COverlayGPSPosition::BuildIcons()
{
    // Filled completely before it replaces m_icons, so Draw finds either a whole set or none.
    auto icons = std::make_unique<Icons>();
    bool tinted = false;
    icons->current = GetColouredIconPixmap(kIconName, colour, tinted);
    icons->alternate = GetColouredIconPixmap(kAlternateIconName, colour, tinted);
    icons->grey = GetColouredIconPixmap(kIconName, kNoFixGrey, tinted);
    double width = 0.0;
    double height = 0.0;
    GetPixmapLogicalSize(icons->current, width, height);
    // A 32-pixel icon gives an offset of 15.
    icons->offset = kIconOffsetShare * width;
    icons->ratio = DevicePixelRatio();
    m_icons = std::move(icons);
}

bool COverlayGPSPosition::Serialize(IOStream& stream)
{
    // The open leg was travelled too: a total without it would lose up to a
    // minute of sailing at every exit.
    double total = Odometer();
    // Works on a copy, so a read that fails partway leaves the live filter and odometer untouched.
    CDataAltitude stored = *this;
    bool transferred = false;
    {
        Chunk chunk(stream);
        // The order of this chain is the file layout for both reading and writing, and it stops at
        // the first failure.
        transferred = chunk.Transfer(total) && chunk.Transfer(stored.timeConstant)
            && chunk.Transfer(stored.lastUpdateTime) && chunk.Transfer(stored.filtered) && chunk.Transfer(stored.offset)
            && chunk.Transfer(stored.mode) && chunk.Transfer(stored.referencePressure)
            && chunk.Transfer(stored.pressureTimeConstant);
    }
    if (!stream.IsReading())
        return transferred;
    if (!transferred)
        return false;
    // A value that is not usable takes its default; the others are kept.
    const CDataAltitude fresh;
    FiniteOr(total, 0.0);
    FiniteOr(stored.timeConstant, fresh.timeConstant);
    FiniteOr(stored.lastUpdateTime, fresh.lastUpdateTime);
    FiniteOr(stored.filtered, fresh.filtered);
    FiniteOr(stored.offset, fresh.offset);
    FiniteOr(stored.referencePressure, fresh.referencePressure);
    FiniteOr(stored.pressureTimeConstant, fresh.pressureTimeConstant);
    // Checked before the barometer test below, because the default is the blend mode, which itself
    // needs a barometer.
    if (stored.mode > kTerrain)
        stored.mode = fresh.mode;
    m_odometerTotal = total;
    // Also catches a constant that was not finite: it became the unset -1 above and now becomes
    // 600 s. An unset pressure constant stays negative until BarometricAltitude replaces it.
    if (stored.timeConstant < 0.0)
        stored.timeConstant = kDefaultAltitudeTimeConstant;
    // The inverses are not stored, so they are derived again from the constants that were finally
    // accepted.
    stored.inverseTimeConstant = InverseOf(stored.timeConstant);
    stored.inversePressureTimeConstant = InverseOf(stored.pressureTimeConstant);
    if (!HasBarometer() && (stored.mode == kBarometric || stored.mode == kBlend))
        stored.mode = kGPSSmoothed;
    // Assigns the altitude base alone; position, course and satellites keep their live values.
    static_cast<CDataAltitude&>(*this) = stored;
    return true;
}
