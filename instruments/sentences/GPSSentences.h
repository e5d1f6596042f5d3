#pragma once

#include "core/geo/NoValue.h"
#include "instruments/sentences/NMEASentence.h"

#include <cstdint>

// Sentences of a GPS receiver. A field that holds no number is no reading:
// a position, speed or altitude written as text is none, and a sentence
// that cannot be read whole (a place off the globe, a speed that is text)
// is not published. A course outside 0 to 360 degrees is none. Counts, codes and
// dilutions read 0 when they hold no number. `talker` is the second letter
// of the talker ('P' for GP, 'N' for GN, 'L' for GL), by which the GPS feed
// prefers one receiver.
namespace CNMEA_GPS {

// $--RMC,time,status,lat,N/S,lon,E/W,sog,cog,date,variation,E/W,mode*hh
// Not published when the position is not on the globe or the speed is no
// number; published without a position when its fields are all empty.
class RMC final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    bool valid = false;
    bool hasPosition = false;
    double latitude = 0.0; // degrees, 0.0 without a position
    double longitude = 0.0; // degrees, 0.0 without a position
    // Seconds since 1970 UTC; without a date the time of day alone, without
    // a time of day the date's midnight. Only with both is it a time.
    double time = 0.0;
    bool hasDate = false;
    bool hasTimeOfDay = false;
    bool HasTime() const { return hasDate && hasTimeOfDay; }
    float speedOverGround = 0.0f; // knots; 0 when the field is empty
    float courseOverGround = kNoAngle; // degrees true; kNoAngle when not given
    float magneticVariation = 0.0f; // degrees, east positive; 0 when not given
    char talker = 0;
};

// $--GGA,time,lat,N/S,lon,E/W,quality,satellites,hdop,altitude,M,...*hh
// Not published when the position is not on the globe.
class GGA final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    bool hasPosition = false;
    double latitude = 0.0; // degrees, 0.0 without a position
    double longitude = 0.0;
    bool hasAltitude = false;
    float altitude = 0.0f; // metres above mean sea level; 0 without one
    float horizontalDilution = 0.0f;
    std::int32_t satellitesUsed = 0;
    std::int32_t fixQuality = 0; // 0 no fix, also when the field is no number
    bool hasTimeOfDay = false;
    double timeOfDay = 0.0; // seconds since midnight UTC; 0 without one
    char talker = 0;
};

// $--VTG,cog true,T,cog magnetic,M,sog knots,N,sog km/h,K,mode*hh
// Not published without a speed in knots.
class VTG final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    float speedOverGround = 0.0f; // knots
    float courseOverGround = kNoAngle; // degrees true; kNoAngle when not given
    char talker = 0;
};

// $--GSA,mode,fix,sat1,...,sat12,pdop,hdop,vdop*hh
class GSA final : public CNMEASentence {
public:
    static constexpr int kSatellites = 12;

    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    char selectionMode = 0; // 'M' or 'A'
    std::uint8_t fixType = 0; // 1 none, 2 two-dimensional, 3 three-dimensional
    std::uint8_t satellitesUsed[kSatellites] = {}; // satellite numbers, 0 for none
    float positionDilution = 0.0f;
    float horizontalDilution = 0.0f;
    float verticalDilution = 0.0f;
    char talker = 0;
};

// $--GSV,messages,number,in view,{id,elevation,azimuth,snr}x4*hh
class GSV final : public CNMEASentence {
public:
    static constexpr int kSatellitesPerMessage = 4;

    struct Satellite {
        std::uint8_t id = 0; // 0 when the group is empty
        std::uint8_t elevation = 0; // degrees
        std::uint16_t azimuth = 0; // degrees
        std::uint16_t signalToNoise = 0; // dB, 0 when not tracked
    };

    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    std::int32_t numberOfMessages = 0;
    std::int32_t messageNumber = 0; // 1 for the first message of a cycle
    std::int32_t satellitesInView = 0;
    Satellite satellites[kSatellitesPerMessage];
    char talker = 0;
};

} // namespace CNMEA_GPS
