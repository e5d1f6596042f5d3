#pragma once

#include "instruments/connections/DataConnection.h"

#include <QGeoPositionInfoSource>
#include <QGeoSatelliteInfoSource>
#include <QObject>

#include <functional>

// The connection "Location Service": positions and satellites from the
// operating system's location service, written straight into the own ship
// (no NMEA). It sends nothing. A fix more than 30 m uncertain is not
// processed unless 5 s have passed since the last one, and the first fix
// after a pause of more than 5 s is published without a fix type.
class CLocationServiceConnection final : public QObject, public CDataConnection {
    Q_OBJECT
public:
    // Within this a fix counts as accurate enough.
    static constexpr double kMaximumAccuracy = 30.0; // metres
    // A fix this long after the last starts afresh.
    static constexpr double kPauseSeconds = 5.0;
    static constexpr int kSatelliteIntervalMilliseconds = 10000;

    CLocationServiceConnection() = default;
    ~CLocationServiceConnection() override;

    // Starts the position source (and the satellite source when there is
    // one); false without a position source.
    bool Open() override;
    void Close() override;
    // Starts position updates again.
    void Reopen() override;

    void OnPositionUpdated(const QGeoPositionInfo& update);
    void OnSatellitesInUse(const QList<QGeoSatelliteInfo>& satellites);
    void OnSatellitesInView(const QList<QGeoSatelliteInfo>& satellites);
    void OnError(QGeoPositionInfoSource::Error error);

private:
    void ShowLocationStatus(std::string text);

    QGeoPositionInfoSource* m_position = nullptr;
    QGeoSatelliteInfoSource* m_satellites = nullptr;
    bool m_statusShown = false;
};

// Where the location service's sources come from: the platform's default
// sources unless replaced (by tests, with sources that replay a recording).
// Each returns a new source with the parent, or null when there is none.
struct LocationSourceFactory {
    std::function<QGeoPositionInfoSource*(QObject* parent)> position;
    std::function<QGeoSatelliteInfoSource*(QObject* parent)> satellites;
};
// An empty factory restores the platform's.
void SetLocationSourceFactory(LocationSourceFactory factory);
