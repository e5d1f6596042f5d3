#pragma once

#include "core/geo/GlobePosition.h"
#include "instruments/sentences/NMEASentence.h"

#include <cstdint>

// AIS messages, received as VDM (other vessels) and VDO (own vessel)
// sentences that carry the message bits in 6-bit armour, split over one or
// more fragments.
namespace CNEMA_AIS {

inline constexpr double kLatitudeNotAvailable = 91.0;
inline constexpr double kLongitudeNotAvailable = 181.0;
inline constexpr float kCourseNotAvailable = 360.0f;
inline constexpr float kHeadingNotAvailable = 511.0f;
inline constexpr std::uint16_t kAltitudeNotAvailable = 4095;
inline constexpr std::uint8_t kTimeStampNotAvailable = 60;
inline constexpr std::uint8_t kNavigationalStatusNotDefined = 15;

inline bool IsAISPositionAvailable(double latitude, double longitude)
{
    return IsOnGlobe(latitude, longitude);
}
inline bool IsAISCourseAvailable(float course)
{
    return course >= 0.0f && course < kCourseNotAvailable;
}
inline bool IsAISHeadingAvailable(float heading)
{
    return heading >= 0.0f && heading < 360.0f;
}
inline bool IsAISAltitudeAvailable(std::uint16_t altitude)
{
    return altitude < kAltitudeNotAvailable;
}

// The decoded fields of one message. Every sentence starts from these
// defaults, so a field that the message type does not carry always reads
// "not available" (or empty, or 0), never a value of an earlier message.
struct AISMessage {
    char channel = 0; // 'A' or 'B'
    std::uint8_t messageType = 0; // 0 while a multi-fragment message is incomplete
    std::uint32_t mmsi = 0;
    char shipTypeText[25] = {}; // types 5, 19 and 24 part B

    // Types 1, 2, 3, 4, 9, 11, 18, 19, 21.
    double latitude = kLatitudeNotAvailable; // degrees
    double longitude = kLongitudeNotAvailable; // degrees
    // Types 1, 2, 3, 9, 18, 19.
    float speedOverGround = 0.0f; // knots; 0 when not available
    float courseOverGround = kCourseNotAvailable; // degrees true
    std::uint8_t timeStamp = kTimeStampNotAvailable; // second of the UTC minute
    // Types 1, 2, 3, 18, 19.
    float heading = kHeadingNotAvailable; // degrees
    // Types 1, 2, 3.
    float rateOfTurn = 0.0f; // degrees per minute, signed
    bool rateOfTurnValid = false;
    std::uint8_t navigationalStatus = kNavigationalStatusNotDefined;

    // Types 4 and 11 (UTC of a base station); 0 when not available.
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    std::uint32_t imoNumber = 0; // type 5
    std::uint32_t partNumber = 0; // type 24: 0 part A, 1 part B
    char callSign[8] = {}; // types 5 and 24 part B
    char vendorId[8] = {}; // type 24 part B
    char name[21] = {}; // types 5, 19, 21 and 24 part A
    char destination[21] = {}; // type 5

    // Types 5, 19 and 24 part B.
    std::uint8_t shipType = 0;
    std::uint16_t toBow = 0; // metres
    std::uint16_t toStern = 0;
    std::uint8_t toPort = 0;
    std::uint8_t toStarboard = 0;

    // Type 5.
    std::uint8_t etaMonth = 0;
    std::uint8_t etaDay = 0;
    std::uint8_t etaHour = 24;
    std::uint8_t etaMinute = 60;
    float draught = 0.0f; // metres

    std::uint16_t altitude = kAltitudeNotAvailable; // type 9, metres
    std::uint8_t aidType = 0; // type 21
};

// Fills the ship type text of a ship type code ("Cargo ship:Haz A").
void AISShipTypeText(AISMessage& message, int code);

// A VDM or VDO sentence. Fragments are assembled per source connection,
// sequential message id and radio channel, so interleaved multi-part
// messages never mix. Parse returns false for a fragment that does not
// continue its message (which is then dropped), for armour outside the
// 6-bit alphabet and for a message too short for its type; it returns true
// with message type 0 for the fragments before the last.
class CAIS_Sentence : public CNMEASentence, public AISMessage {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;
};

// !--VDM,count,number,sequence id,channel,payload,fill bits*hh
class VDM final : public CAIS_Sentence {
public:
    using CAIS_Sentence::CAIS_Sentence;
};

// !--VDO,count,number,sequence id,channel,payload,fill bits*hh
class VDO final : public CAIS_Sentence {
public:
    using CAIS_Sentence::CAIS_Sentence;
};

} // namespace CNEMA_AIS
