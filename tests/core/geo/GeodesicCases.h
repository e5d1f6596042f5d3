#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel::test {

// A geodesic solved by GeodSolve (tests/data/geodesic/make_inverse.sh).
struct GeodesicCase {
    double latitude1, longitude1, latitude2, longitude2;
    double metres;
    double bearing; // degrees true at the start
};

// The cases of tests/data/geodesic/inverse.tsv; empty when it cannot be read.
inline std::vector<GeodesicCase> GeodesicCases(const std::string& dataFolder)
{
    std::vector<GeodesicCase> cases;
    std::ifstream in(dataFolder + "/geodesic/inverse.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        GeodesicCase c {};
        if (fields >> c.latitude1 >> c.longitude1 >> c.latitude2 >> c.longitude2 >> c.metres >> c.bearing)
            cases.push_back(c);
    }
    return cases;
}

struct GeoPosition {
    double latitude;
    double longitude;
};

// The positions of a list of "latitude longitude" pairs (degrees) separated
// by commas, as the length tables of tests/data/geodesic write them.
inline std::vector<GeoPosition> PositionList(const std::string& text)
{
    std::vector<GeoPosition> positions;
    std::istringstream list(text);
    for (std::string pair; std::getline(list, pair, ',');) {
        GeoPosition position {};
        std::istringstream(pair) >> position.latitude >> position.longitude;
        positions.push_back(position);
    }
    return positions;
}

} // namespace ostrel::test
