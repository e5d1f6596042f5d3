/*
 * Decodes wind, heading, depth, water temperature, rudder, engine and transducer sentences. Each
 * parser splits its text, tests the unit or status letters it depends on and returns false when
 * the reading it needs is missing. Most results come from the one sentence alone. RPM and RSA also
 * draw on file-level state, so their results depend on the sentences parsed before.
 */
#include "instruments/sentences/InstrumentSentences.h"

#include "core/units/Units.h"
#include "instruments/sentences/NMEAFields.h"

#include <cfloat>
#include <cmath>

namespace CNMEA_Instruments {
namespace {

const TNMEASentenceType<MWV> g_mwvType(3, "MWV");
const TNMEASentenceType<MWD> g_mwdType(3, "MWD");
const TNMEASentenceType<VHW> g_vhwType(3, "VHW");
const TNMEASentenceType<HDG> g_hdgType(3, "HDG");
const TNMEASentenceType<DPT> g_dptType(3, "DPT");
const TNMEASentenceType<DBT> g_dbtType(3, "DBT");
const TNMEASentenceType<MTW> g_mtwType(3, "MTW");
const TNMEASentenceType<RSA> g_rsaType(3, "RSA");
const TNMEASentenceType<RPM> g_rpmType(3, "RPM");
const TNMEASentenceType<XDR> g_xdrType(3, "XDR");

constexpr float kRudderSmoothingWeight = 0.9885f;

// What carries over from one sentence to the next is kept here rather than
// in the parsed objects, since the pool may hand each sentence another one.
struct EngineState {
    float engine1 = 0.0f;
    float engine2 = 0.0f;
} g_engines;

// The weight starts at 0 so that the first reading is taken whole instead of being blended with
// the initial 0.
struct RudderState {
    float weight = 0.0f;
    float smoothed = 0.0f;
} g_rudder;

// Dividing treats the factor as units per knot. 'N', an empty unit and unknown letters return the
// speed unchanged.
double SpeedInKnots(double speed, char unit)
{
    switch (unit) {
    case 'K':
        return speed / CUnits::kSpeedUnits[CUnits::kKmh].factor;
    case 'M':
        return speed / CUnits::kSpeedUnits[CUnits::kMetresPerSecond].factor;
    case 'S':
        return speed / CUnits::kSpeedUnits[CUnits::kMph].factor;
    default:
        return speed;
    }
}

// A transducer group of type, value, units and name; false when the value
// is no number.
bool ReadTransducer(XDR::Transducer& transducer, char** group)
{
    // The value is read first, so a group without a number leaves the type and name as they were.
    if (!ReadNMEANumber(group[1], transducer.value))
        return false;
    transducer.type = group[0][0];
    transducer.name.assign(group[3]);
    return true;
}

} // namespace

bool DBT::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    return f[4][0] == 'M' && ReadNMEANumber(f[3], depth);
}

bool DPT::Parse(char* text)
{
    char* f[3];
    SplitNMEAFields(text, 3, f);
    if (!ReadNMEANumber(f[1], depth))
        return false;
    // One signed field becomes two offsets that are never negative: -0.5 gives a keel offset of
    // 0.5 and a waterline offset of 0.
    const float offset = NMEANumberOr(f[2], 0.0f);
    waterlineOffset = offset >= 0.0f ? offset : 0.0f;
    keelOffset = offset < 0.0f ? -offset : 0.0f;
    return true;
}

bool HDG::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    // Only the heading is required; deviation and variation don't decide whether the sentence
    // passes.
    if (!ReadNMEADirection(f[1], heading))
        return false;
    deviation = NMEAEastPositive<double>(f[2], f[3]);
    magneticVariation = NMEAEastPositive<float>(f[4], f[5]);
    return true;
}

bool MTW::Parse(char* text)
{
    char* f[3];
    SplitNMEAFields(text, 3, f);
    return ReadNMEANumber(f[1], temperature) && f[2][0] == 'C';
}

bool MWD::Parse(char* text)
{
    char* f[8];
    SplitNMEAFields(text, 8, f);
    // Read into locals, so a refused sentence leaves the members unchanged.
    float direction = 0.0f;
    float speed = 0.0f;
    if (f[2][0] != 'T' || f[6][0] != 'N' || !ReadNMEADirection(f[1], direction) || !ReadNMEANumber(f[5], speed))
        return false;
    windDirection = direction;
    windSpeed = speed;
    return true;
}

bool MWV::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    float angle = 0.0f;
    double speed = 0.0;
    if (f[5][0] != 'A' || !ReadNMEADirection(f[1], angle) || !ReadNMEANumber(f[3], speed))
        return false;
    const double knots = SpeedInKnots(speed, f[4][0]);
    // The speed is converted as a double and must fit a float before the cast. The negated
    // comparison also refuses NaN, which a plain "greater than" test would let through.
    if (!(std::fabs(knots) <= FLT_MAX))
        return false;
    windAngle = angle;
    windSpeed = static_cast<float>(knots);
    switch (f[2][0]) {
    case 'R':
        reference = kRelative;
        return true;
    case 'T':
        reference = kTrue;
        return true;
    default:
        return false;
    }
}

bool RPM::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    std::int32_t engine = 0;
    float value = 0.0f;
    if (!ReadOptionalNMEANumber(f[2], engine) || !ReadNMEANumber(f[3], value))
        return false;
    // Engine numbers below 2, including 0, count as the first engine; numbers above 2 update
    // neither.
    if (engine < 2)
        g_engines.engine1 = value;
    else if (engine == 2)
        g_engines.engine2 = value;
    // Both values are copied out, so after 1800 for engine 1 and then 1750 for engine 2, the
    // second sentence carries both.
    engine1 = g_engines.engine1;
    engine2 = g_engines.engine2;
    return f[5][0] == 'A';
}

bool RSA::Parse(char* text)
{
    char* f[3];
    SplitNMEAFields(text, 3, f);
    float angle = 0.0f;
    if (f[2][0] != 'A' || !ReadNMEANumber(f[1], angle))
        return false;
    rudderAngle = angle;
    // A first reading of 10 gives 10, as the weight is still 0. A following 20 gives 0.0115 * 20 +
    // 0.9885 * 10 = 10.115, so the smoothed angle moves slowly.
    g_rudder.smoothed = (1.0f - g_rudder.weight) * rudderAngle + g_rudder.weight * g_rudder.smoothed;
    g_rudder.weight = kRudderSmoothingWeight;
    smoothedRudderAngle = g_rudder.smoothed;
    smoothingWeight = g_rudder.weight;
    return true;
}

bool VHW::Parse(char* text)
{
    char* f[7];
    SplitNMEAFields(text, 7, f);
    // Heading and speed are judged separately and zeroed first; one of them is enough for the
    // sentence to pass, and the flags tell which one was read.
    magneticHeading = 0.0;
    headingValid = f[4][0] == 'M' && ReadNMEADirection(f[3], magneticHeading);
    speedThroughWater = 0.0;
    speedValid = f[6][0] == 'N' && ReadNMEANumber(f[5], speedThroughWater);
    return speedValid || headingValid;
}

bool XDR::Parse(char* text)
{
    char* f[10];
    SplitNMEAFields(text, 10, f);
    if (!ReadTransducer(first, f + 1))
        return false;
    // The second group is optional. It is blanked when absent or without a number, so no
    // transducer of an earlier sentence shows through.
    if (f[5][0] == '\0' || !ReadTransducer(second, f + 5)) {
        second.type = '\0';
        second.value = 0.0f;
        second.name.clear();
    }
    return true;
}

} // namespace CNMEA_Instruments
