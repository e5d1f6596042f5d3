#pragma once

#include "instruments/sentences/NMEASentence.h"

#include <cstdint>
#include <string>

// Sentences of depth sounders, compasses, wind instruments, speed logs,
// temperature sensors, engines, rudder sensors and generic transducers.
// Speeds are converted to knots; a heading or wind angle outside 0 to 360
// degrees is none. A sentence that fails its unit or status checks is not published, nor is a
// sentence whose value field holds no number: empty, or text such as "NaN"
// or "---" (the instrument has no reading). Other fields that hold no
// number (an offset, a deviation), or a deviation or variation beyond 180
// degrees, read 0, as when they are empty.
namespace CNMEA_Instruments {

// $--DBT,depth feet,f,depth metres,M,depth fathoms,F*hh
class DBT final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    double depth = 0.0; // metres below the transducer
};

// $--DPT,depth,offset,range*hh
class DPT final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    double depth = 0.0; // metres below the transducer
    float waterlineOffset = 0.0f; // metres from the transducer up to the waterline
    float keelOffset = 0.0f; // metres from the transducer down to the keel
};

// $--HDG,heading,deviation,E/W,variation,E/W*hh
class HDG final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    double heading = 0.0; // degrees magnetic sensor heading
    float magneticVariation = 0.0f; // degrees, east positive
    double deviation = 0.0; // degrees, east positive
};

// $--MTW,temperature,C*hh
class MTW final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    double temperature = 0.0; // degrees Celsius
};

// $--MWD,direction true,T,direction magnetic,M,speed knots,N,speed m/s,M*hh
// A direction beyond 0 to 360 is no wind.
class MWD final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    float windSpeed = 0.0f; // knots
    float windDirection = 0.0f; // degrees true
};

// $--MWV,angle,R/T,speed,K/M/N/S,status*hh
class MWV final : public CNMEASentence {
public:
    enum Reference : std::uint8_t { kRelative = 0, kTrue = 1 };

    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    std::uint8_t reference = kRelative;
    float windSpeed = 0.0f; // knots
    float windAngle = 0.0f; // degrees
};

// $--RPM,source,engine number,rpm,pitch,status*hh
// The latest values of both engines: a sentence changes only the engine it
// names. Engine numbers 0 and 1 are engine 1, numbers above 2 change nothing.
// A sentence without revolutions, or whose engine number is text, changes
// nothing and is not published; an empty engine number is engine 1.
class RPM final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    float engine1 = 0.0f; // revolutions per minute
    float engine2 = 0.0f;
};

// $--RSA,starboard rudder,status,port rudder,status*hh
// The smoothed angle moves 1.15 % of the way to each new angle; the first
// sentence sets it to its angle.
class RSA final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    float rudderAngle = 0.0f; // degrees
    float smoothedRudderAngle = 0.0f; // degrees
    float smoothingWeight = 0.0f; // weight the next sentence gives this smoothed angle
};

// $--VHW,heading true,T,heading magnetic,M,speed knots,N,speed km/h,K*hh
// A value is valid when its unit letter is there and its field holds a
// number; a value that is not valid reads 0.
class VHW final : public CNMEASentence {
public:
    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    bool speedValid = false;
    bool headingValid = false;
    double magneticHeading = 0.0; // degrees
    double speedThroughWater = 0.0; // knots
};

// $--XDR,type,value,units,name,type,value,units,name*hh (the first two groups)
// A second group whose value is no number counts as absent.
class XDR final : public CNMEASentence {
public:
    struct Transducer {
        char type = 0; // NUL when the sentence has no such group
        float value = 0.0f;
        std::string name;
    };

    using CNMEASentence::CNMEASentence;
    bool Parse(char* text) override;

    Transducer first;
    Transducer second;
};

} // namespace CNMEA_Instruments
