#pragma once

#include "instruments/sentences/NMEASentence.h"

#include <cstdint>

// Digital selective calling: calls received by a VHF radio (DSC) and their
// expansions with a finer position, course and speed (DSE).
namespace CNMEA_DSC {

// Latitude and longitude of a call without a usable position.
inline constexpr double kPositionNotAvailable = -999.0;
// The nature of a distress call that names none, or whose field is no
// number: undesignated distress.
inline constexpr std::uint8_t kUndesignatedDistress = 7;

// $--DSC,format,address,category,telecommand 1/distress,telecommand 2/communication,
//        position,time,distress MMSI,nature of distress,acknowledgement,expansion*hh
// Not published unless the address is ten digits. Codes that hold no
// number read 0, the nature of distress kUndesignatedDistress.
class DSC final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    // Whether the call carries a position; a distress mark may only be put
    // at a call's position when this holds.
    bool HasPosition() const { return latitude != kPositionNotAvailable && longitude != kPositionNotAvailable; }

    std::int32_t formatSpecifier = 0; // for example 12 distress, 16 all ships
    std::int32_t mmsi = 0;
    std::uint8_t category = 0;
    std::uint8_t firstTelecommand = 0; // or nature of distress
    std::uint8_t secondTelecommand = 0; // or type of communication
    double latitude = kPositionNotAvailable; // degrees
    double longitude = kPositionNotAvailable; // degrees
    std::uint8_t quadrant = 0; // bit 0 west, bit 1 south
    std::uint8_t natureOfDistress = kUndesignatedDistress;
    char acknowledgement = 0;
    bool expansionFollows = false;
};

// $--DSE,total,number,query/reply,address,code,data,code,data,...*hh
// Not published unless the address is ten digits. Fields whose code the
// sentence does not carry, or whose data is no number (or a negative speed,
// a course beyond 0 to 360 degrees, a position extension of other than
// eight digits), are 0 and their flag clear.
class DSE final : public CNMEASentence {
public:
    static constexpr std::uint8_t kEnhancedPosition = 1;
    static constexpr std::uint8_t kCourse = 2;
    static constexpr std::uint8_t kSpeed = 4;

    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    std::uint8_t totalSentences = 0;
    std::uint8_t sentenceNumber = 0;
    std::int32_t mmsi = 0;
    std::uint8_t present = 0; // kEnhancedPosition, kCourse, kSpeed
    std::uint16_t latitudeExtension = 0; // ten-thousandths of a minute
    std::uint16_t longitudeExtension = 0;
    float course = 0.0f; // degrees
    float speed = 0.0f; // knots
};

} // namespace CNMEA_DSC
