#include "instruments/sentences/InstrumentSentences.h"

#include "core/units/Units.h"
#include "instruments/sentences/NMEAFields.h"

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

struct RudderState {
    float weight = 0.0f;
    float smoothed = 0.0f;
} g_rudder;

// An empty value field means the instrument has no reading, which must
// not be taken for a reading of 0.
bool IsEmptyField(const char* field)
{
    return field[0] == '\0';
}

// A value with its east/west letter, east positive.
double EastPositive(const char* value, const char* hemisphere)
{
    const double magnitude = NMEAFieldDouble(value);
    return hemisphere[0] == 'W' ? -magnitude : magnitude;
}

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

void ReadTransducer(XDR::Transducer& transducer, char** group)
{
    transducer.type = group[0][0];
    transducer.value = NMEAFieldFloat(group[1]);
    transducer.name.assign(group[3]);
}

} // namespace

bool DBT::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    if (f[4][0] != 'M' || IsEmptyField(f[3]))
        return false;
    depth = NMEAFieldDouble(f[3]);
    return true;
}

bool DPT::Parse(char* text)
{
    char* f[3];
    SplitNMEAFields(text, 3, f);
    if (IsEmptyField(f[1]))
        return false;
    depth = NMEAFieldDouble(f[1]);
    const float offset = NMEAFieldFloat(f[2]);
    waterlineOffset = offset >= 0.0f ? offset : 0.0f;
    keelOffset = offset < 0.0f ? -offset : 0.0f;
    return true;
}

bool HDG::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    if (IsEmptyField(f[1]))
        return false;
    heading = NMEAFieldDouble(f[1]);
    deviation = EastPositive(f[2], f[3]);
    magneticVariation = ClampToFloat(EastPositive(f[4], f[5]));
    return true;
}

bool MTW::Parse(char* text)
{
    char* f[3];
    SplitNMEAFields(text, 3, f);
    if (IsEmptyField(f[1]))
        return false;
    temperature = NMEAFieldDouble(f[1]);
    return f[2][0] == 'C';
}

bool MWD::Parse(char* text)
{
    char* f[8];
    SplitNMEAFields(text, 8, f);
    if (f[2][0] != 'T' || f[6][0] != 'N' || IsEmptyField(f[1]) || IsEmptyField(f[5]))
        return false;
    windDirection = NMEAFieldFloat(f[1]);
    windSpeed = NMEAFieldFloat(f[5]);
    return true;
}

bool MWV::Parse(char* text)
{
    char* f[6];
    SplitNMEAFields(text, 6, f);
    if (f[5][0] != 'A' || IsEmptyField(f[1]) || IsEmptyField(f[3]))
        return false;
    windAngle = NMEAFieldFloat(f[1]);
    windSpeed = ClampToFloat(SpeedInKnots(NMEAFieldDouble(f[3]), f[4][0]));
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
    if (IsEmptyField(f[3]))
        return false;
    const std::int32_t engine = NMEAFieldInt(f[2]);
    const float value = NMEAFieldFloat(f[3]);
    if (engine < 2)
        g_engines.engine1 = value;
    else if (engine == 2)
        g_engines.engine2 = value;
    engine1 = g_engines.engine1;
    engine2 = g_engines.engine2;
    return f[5][0] == 'A';
}

bool RSA::Parse(char* text)
{
    char* f[3];
    SplitNMEAFields(text, 3, f);
    if (f[2][0] != 'A' || IsEmptyField(f[1]))
        return false;
    rudderAngle = NMEAFieldFloat(f[1]);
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
    headingValid = f[4][0] == 'M' && !IsEmptyField(f[3]);
    magneticHeading = headingValid ? NMEAFieldDouble(f[3]) : 0.0;
    speedValid = f[6][0] == 'N' && !IsEmptyField(f[5]);
    speedThroughWater = speedValid ? NMEAFieldDouble(f[5]) : 0.0;
    return speedValid || headingValid;
}

bool XDR::Parse(char* text)
{
    char* f[10];
    SplitNMEAFields(text, 10, f);
    if (IsEmptyField(f[2]))
        return false;
    ReadTransducer(first, f + 1);
    if (!IsEmptyField(f[5]) && !IsEmptyField(f[6])) {
        ReadTransducer(second, f + 5);
    } else {
        second.type = '\0';
        second.value = 0.0f;
        second.name.clear();
    }
    return true;
}

} // namespace CNMEA_Instruments
