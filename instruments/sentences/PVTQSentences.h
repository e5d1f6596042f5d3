#pragma once

#include "instruments/sentences/NMEASentence.h"

#include <cstdint>

// The program's own proprietary sentences, exchanged with other devices
// running it: the race start time and line, and "acknowledge all alerts".
namespace NMEA_PVTQ {

// $PVTQ,SetStartTimer,start time,period minutes*hh
// Not published unless both fields are numbers.
class SetStartTimer final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    double startTime = 0.0; // seconds of the program clock
    std::int32_t periodMinutes = 0;
};

// $PVTQ,SetStartLine,left lat,left lon,right lat,right lon*hh (degrees)
// Not published unless all four are numbers within +-90 and +-180.
class SetStartLine final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    double leftLatitude = 0.0;
    double leftLongitude = 0.0;
    double rightLatitude = 0.0;
    double rightLongitude = 0.0;
};

// $PVTQ,ACKALLALERTS*hh
class AcknowledgeNotifications final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char*) override { return true; }
};

} // namespace NMEA_PVTQ
