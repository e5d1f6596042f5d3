/*
 * Feeds positions and satellites from Qt's positioning sources into the own-ship record. Open
 * makes the sources through a replaceable factory, connects their signals and takes the last known
 * position before live updates start. A position update fills in position, time, height, course
 * and accuracy, decides along the way whether it counts as a fix, and is then handed on or
 * dropped. Satellite updates fill a table in the same record, and errors become a status text that
 * the next valid position clears.
 */
#include "instruments/connections/LocationServiceConnection.h"

#include "core/clock/ProgramClock.h"
#include "core/geo/GeoTables.h"
#include "core/geo/NoValue.h"
#include "core/heartbeat/Heartbeat.h"
#include "instruments/ownship/OverlayGPSPosition.h"

#include <QGeoPositionInfo>
#include <QGeoSatelliteInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

LocationSourceFactory PlatformSources()
{
    return { [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); },
        [](QObject* parent) { return QGeoSatelliteInfoSource::createDefaultSource(parent); } };
}

LocationSourceFactory& Factory()
{
    static LocationSourceFactory factory = PlatformSources();
    return factory;
}

// An attribute of the update that is there and makes sense: finite and not
// negative (sources report unknown values as -1 or NaN).
bool ReadAttribute(const QGeoPositionInfo& update, QGeoPositionInfo::Attribute attribute, double& value)
{
    if (!update.hasAttribute(attribute))
        return false;
    // The value is overwritten even when the result is false, for example with -1, so callers must
    // go by the result.
    value = update.attribute(attribute);
    return std::isfinite(value) && value >= 0.0;
}

// Unknown satellite values come as -1: they become 0.
template <typename Field> Field SatelliteValue(double value, double maximum)
{
    if (!std::isfinite(value) || value < 0.0)
        return 0;
    // Limited before the cast, because converting a double that the field cannot hold is undefined
    // in C++. With a maximum of 255, 300 becomes 255; 45.7 is cut to 45.
    return static_cast<Field>(std::min(value, maximum));
}

const char* ErrorText(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return "Cannot access position info due to Location Permission settings";
    case QGeoPositionInfoSource::ClosedError:
        return "The Location service was turned off";
    case QGeoPositionInfoSource::UnknownSourceError:
        return "The location service encountered an unknown error";
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return "The location service is unable to provide regular updates";
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return "";
}

} // namespace

void SetLocationSourceFactory(LocationSourceFactory factory)
{
    // A factory without a position function brings the platform's sources back. The satellite
    // function may be missing, which Open tests for.
    Factory() = factory.position ? std::move(factory) : PlatformSources();
}

CLocationServiceConnection::~CLocationServiceConnection()
{
    Close();
}

bool CLocationServiceConnection::Open()
{
    Close();
    m_position = Factory().position(this);
    if (!m_position) {
        m_statusText = "Unable to connect to position info source";
        return false;
    }
    connect(m_position, &QGeoPositionInfoSource::positionUpdated, this, &CLocationServiceConnection::OnPositionUpdated);
    connect(m_position, &QGeoPositionInfoSource::errorOccurred, this, &CLocationServiceConnection::OnError);
    // Goes through the same handler as a live update, so that a position is there before the
    // source delivers its first one.
    if (const QGeoPositionInfo last = m_position->lastKnownPosition(); last.isValid())
        OnPositionUpdated(last);
    // Set directly and not through ShowLocationStatus, so it is not marked as shown and a valid
    // position does not clear it. The caller of Open displays it.
    if (!(m_position->supportedPositioningMethods() & QGeoPositionInfoSource::SatellitePositioningMethods))
        m_statusText = "Location service may not be using Satellite Positioning";
    m_closed = false;
    m_position->startUpdates();

    m_satellites = Factory().satellites ? Factory().satellites(this) : nullptr;
    if (m_satellites) {
        connect(m_satellites, &QGeoSatelliteInfoSource::satellitesInUseUpdated, this,
            &CLocationServiceConnection::OnSatellitesInUse);
        connect(m_satellites, &QGeoSatelliteInfoSource::satellitesInViewUpdated, this,
            &CLocationServiceConnection::OnSatellitesInView);
        m_satellites->setUpdateInterval(kSatelliteIntervalMilliseconds);
        m_satellites->startUpdates();
    }
    return true;
}

void CLocationServiceConnection::Close()
{
    m_closed = true;
    for (QObject* source : { static_cast<QObject*>(m_position), static_cast<QObject*>(m_satellites) }) {
        if (!source)
            continue;
        // Disconnected first, so that stopping the source cannot call back into this object.
        // Deletion waits for the event loop, which keeps the pointers usable for the stop calls
        // below and lets Close run from inside one of the source's own signals.
        source->disconnect(this);
        source->deleteLater();
    }
    if (m_position)
        m_position->stopUpdates();
    if (m_satellites)
        m_satellites->stopUpdates();
    m_position = nullptr;
    m_satellites = nullptr;
}

void CLocationServiceConnection::Reopen()
{
    if (m_position)
        m_position->startUpdates();
}

void CLocationServiceConnection::OnPositionUpdated(const QGeoPositionInfo& update)
{
    COverlayGPSPosition& ship = OwnShip();
    // Kept to measure the gap between fixes, since fixTime is overwritten below.
    const double lastFixTime = ship.fixTime;
    ship.fixType = CDataGPSPosition::kNoFix;
    const QGeoCoordinate coordinate = update.coordinate();
    if (coordinate.isValid()) {
        ship.SetPosition(coordinate.latitude(), coordinate.longitude());
        // Without a time (which would put the fix in 1970) the fix comes on
        // the program clock alone.
        const QDateTime timestamp = update.timestamp();
        const double sourceTime
            = timestamp.isValid() ? static_cast<double>(timestamp.toMSecsSinceEpoch()) * 0.001 : kNoTime;
        const double now = HeartbeatNow();
        ship.fixTime = FixTimeOf(sourceTime, now, Serial());
        if (coordinate.type() == QGeoCoordinate::Coordinate3D) {
            ship.Update(coordinate.altitude(), 0.0, ship.HasFixTime() ? ship.fixTime : now);
            ship.fixType = CDataGPSPosition::kGPSFix;
        }
        double speed = 0.0;
        double direction = 0.0;
        float course = kNoAngle;
        float knots = 0.0f;
        // A valid speed alone makes this a fix, but course and speed are stored as a pair: without
        // a direction from 0 to 360 they stay kNoAngle and 0. A speed of 5 m/s at 90 degrees gives
        // course 90 and about 9.7 knots.
        if (ReadAttribute(update, QGeoPositionInfo::GroundSpeed, speed)) {
            if (ReadAttribute(update, QGeoPositionInfo::Direction, direction) && direction <= 360.0) {
                course = static_cast<float>(direction);
                knots = static_cast<float>(speed * kKnotsPerMetrePerSecond);
            }
            ship.fixType = CDataGPSPosition::kGPSFix;
        }
        ship.SetCourseSpeed(course, knots);
        double accuracy = 0.0;
        // A failed read can leave -1 or NaN behind. Unknown accuracy counts as 0 and so passes the
        // limit below.
        if (!ReadAttribute(update, QGeoPositionInfo::HorizontalAccuracy, accuracy))
            accuracy = 0.0;
        // Holds metres here and not a dilution factor; the flag set next tells readers which it
        // is.
        ship.horizontalDilution = static_cast<float>(accuracy);
        ship.dilutionInMetres = true;
        if (accuracy > kMaximumAccuracy)
            ship.fixType = CDataGPSPosition::kNoFix;
        // The first position after a gap longer than kPauseSeconds does not count as a fix, and
        // the height from before or with it is dropped. As fixTime has moved on, the next update
        // is measured from this one.
        if (ship.fixTime > lastFixTime + kPauseSeconds) {
            ship.fixType = CDataGPSPosition::kNoFix;
            ship.altitude = kNoHeight;
            ship.lastUpdateTime = 0.0;
        }
        if (m_statusShown)
            ShowLocationStatus({});
    }
    ship.SetPositionSource(this);
    // A reading without a fix is dropped when it follows the last one closely, so that one poor
    // update is not handed on. After a pause it does go on, carrying the lost fix with it.
    if (ship.fixType == CDataGPSPosition::kNoFix && ship.fixTime < lastFixTime + kPauseSeconds)
        return;
    ship.UpdateFix(Serial());
}

void CLocationServiceConnection::OnSatellitesInUse(const QList<QGeoSatelliteInfo>& satellites)
{
    COverlayGPSPosition& ship = OwnShip();
    // Counts the whole list, including satellites that get no row in the table below.
    ship.satellitesInUse = static_cast<std::int32_t>(satellites.size());
    std::fill(std::begin(ship.satellites), std::end(ship.satellites), CDataGPSSatelliteSignals::Satellite {});
    int entry = 0;
    for (const QGeoSatelliteInfo& satellite : satellites) {
        if (entry == CDataGPSSatelliteSignals::kSatellites)
            break;
        const int id = satellite.satelliteIdentifier();
        // The id is stored in one byte. A skipped satellite takes no row: ids 12, 300 and 7 fill
        // rows 0 and 1 with 12 and 7.
        if (id < 1 || id > 255)
            continue;
        CDataGPSSatelliteSignals::Satellite& s = ship.satellites[entry++];
        s.id = static_cast<std::uint8_t>(id);
        s.signalStrength = SatelliteValue<std::uint8_t>(satellite.signalStrength(), 255.0);
        s.inUse = 1;
        s.elevation = SatelliteValue<std::uint8_t>(satellite.attribute(QGeoSatelliteInfo::Elevation), 90.0);
        s.azimuth = SatelliteValue<std::uint16_t>(satellite.attribute(QGeoSatelliteInfo::Azimuth), 359.0);
    }
    Listener<CDataGPSSatelliteSignals>::Publish(ship);
}

void CLocationServiceConnection::OnSatellitesInView(const QList<QGeoSatelliteInfo>& satellites)
{
    OwnShip().satellitesInView = static_cast<std::int32_t>(satellites.size());
}

void CLocationServiceConnection::OnError(QGeoPositionInfoSource::Error error)
{
    // NoError gives an empty text, which clears the status.
    ShowLocationStatus(ErrorText(error));
}

void CLocationServiceConnection::ShowLocationStatus(std::string text)
{
    // Must be read before the next line moves the text away.
    m_statusShown = !text.empty();
    ReportStatus(std::move(text));
}
