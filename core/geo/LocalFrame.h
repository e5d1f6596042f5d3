#pragma once

// A local flat-earth frame around a reference position: east and north in
// metres from the reference, scaled by the metres per degree of latitude and
// of longitude at the reference latitude. Positions are in degrees.
// Differences of longitude are taken the short way round, within
// [-180, 180) degrees, so positions on both sides of the antimeridian lie
// side by side.
class CLocalFrame {
public:
    // Takes the reference; a latitude not strictly between -90 and 90
    // leaves the frame unset.
    void Init(double latitude, double longitude);

    bool IsSet() const { return m_metresPerDegreeLatitude != 0.0; }

    void ToXY(double latitude, double longitude, double& east, double& north) const;
    // (999, 999) when the frame is unset.
    void FromXY(double east, double north, double& latitude, double& longitude) const;

    double DistanceTo(double latitude, double longitude) const;
    double DistanceSquared(double latitude, double longitude) const;
    // The distance between two positions with the frame's scales, their
    // longitudes compared with each other rather than with the reference.
    double DistanceBetween(double latitude1, double longitude1, double latitude2, double longitude2) const;
    // Bearing in degrees, 0 north to 360, 90 east.
    void DistanceAndBearing(double latitude, double longitude, double& distance, double& bearing) const;
    // The same of an offset in metres east and north.
    static void DistanceAndBearingOf(double east, double north, double& distance, double& bearing);

    double ReferenceLatitude() const { return m_referenceLatitude; }
    double ReferenceLongitude() const { return m_referenceLongitude; }
    double MetresPerDegreeLatitude() const { return m_metresPerDegreeLatitude; }
    double MetresPerDegreeLongitude() const { return m_metresPerDegreeLongitude; }

private:
    double m_referenceLatitude = 0.0;
    double m_referenceLongitude = 0.0;
    double m_metresPerDegreeLatitude = 0.0; // 0: unset
    double m_metresPerDegreeLongitude = 0.0;
};

// False for exactly (0, 0), for latitudes beyond +-90 and for a longitude
// that is no finite number.
bool IsValidPosition(double latitude, double longitude);
