/*
 * Decodes DSC calls and their DSE expansions. Both parsers split the text into a fixed set of
 * fields and check the address first, so a sentence without a ten-digit address is refused before
 * a member changes. What follows the address is optional: a bad position, code or data pair falls
 * back to a default and the sentence still passes.
 */
#include "instruments/sentences/DSCSentences.h"

#include "core/geo/Angles.h"
#include "instruments/sentences/NMEAFields.h"

#include <cstdint>

namespace CNMEA_DSC {
namespace {

const TNMEASentenceType<DSC> g_dscType(3, "DSC");
const TNMEASentenceType<DSE> g_dseType(3, "DSE");

// A DSC address is ten digits: the nine of the MMSI and a filler. Reads
// the MMSI; false for a field that is anything else.
bool ReadAddressMMSI(const char* field, std::int32_t& mmsi)
{
    // The checks run left to right, so a short field fails before anything past its terminator is
    // read. "0023456780" gives 2345678: leading zeros vanish in the number and the tenth digit is
    // dropped.
    const std::int32_t nine = NMEADigits(field, 9);
    if (nine < 0 || !IsNMEADigit(field[9]) || field[10] != '\0')
        return false;
    mmsi = nine;
    return true;
}

// Position "qddmmdddmm": quadrant, latitude degrees and minutes, longitude
// degrees and minutes. Leaves the position "not available" for anything
// else, including the "no position" value of ten 9s.
void ParsePosition(DSC& call, const char* field)
{
    // Reset first, because the early returns below must not leave the position of an earlier call.
    call.latitude = kPositionNotAvailable;
    call.longitude = kPositionNotAvailable;
    call.quadrant = 0;
    for (int i = 0; i < 10; ++i) {
        if (!IsNMEADigit(field[i]))
            return;
    }
    if (field[10] != '\0')
        return;
    const std::int32_t quadrant = field[0] - '0';
    const std::int32_t latitudeDegrees = NMEADigits(field + 1, 2);
    const std::int32_t latitudeMinutes = NMEADigits(field + 3, 2);
    const std::int32_t longitudeDegrees = NMEADigits(field + 5, 3);
    const std::int32_t longitudeMinutes = NMEADigits(field + 8, 2);
    // Ten 9s pass the digit test and are refused here, since 9 is no quadrant.
    if (quadrant > 3 || latitudeMinutes > 59 || longitudeMinutes > 59)
        return;
    const double latitude = latitudeDegrees + latitudeMinutes / 60.0;
    const double longitude = longitudeDegrees + longitudeMinutes / 60.0;
    // Tested with the minutes added, so 90 degrees 00 minutes passes and 90 degrees 01 does not.
    if (latitude > 90.0 || longitude > 180.0)
        return;
    call.quadrant = static_cast<std::uint8_t>(quadrant);
    // "1403007415" is quadrant 1, 40 degrees 30 and 74 degrees 15, stored as 40.5 and -74.25.
    call.latitude = (quadrant & 2) ? -latitude : latitude;
    call.longitude = (quadrant & 1) ? -longitude : longitude;
}

} // namespace

bool DSC::Parse(char* text)
{
    char* f[12];
    SplitNMEAFields(text, 12, f);
    if (!ReadAddressMMSI(f[2], mmsi))
        return false;
    formatSpecifier = NMEANumberOr<std::int32_t>(f[1], 0);
    category = static_cast<std::uint8_t>(NMEACountField(f[3], UINT8_MAX));
    firstTelecommand = static_cast<std::uint8_t>(NMEACountField(f[4], UINT8_MAX));
    secondTelecommand = static_cast<std::uint8_t>(NMEACountField(f[5], UINT8_MAX));
    ParsePosition(*this, f[6]);
    // Read into a wide integer and range-checked before the cast; 256 would otherwise wrap to 0
    // instead of reading as undesignated.
    std::int32_t nature = kUndesignatedDistress;
    ReadNMEANumber(f[9], nature);
    natureOfDistress = static_cast<std::uint8_t>(nature >= 0 && nature <= UINT8_MAX ? nature : kUndesignatedDistress);
    acknowledgement = f[10][0];
    expansionFollows = f[11][0] == 'E';
    return true;
}

bool DSE::Parse(char* text)
{
    char* f[13];
    SplitNMEAFields(text, 13, f);
    if (!ReadAddressMMSI(f[4], mmsi))
        return false;
    totalSentences = static_cast<std::uint8_t>(NMEACountField(f[1], UINT8_MAX));
    sentenceNumber = static_cast<std::uint8_t>(NMEACountField(f[2], UINT8_MAX));
    present = 0;
    latitudeExtension = 0;
    longitudeExtension = 0;
    course = 0.0f;
    speed = 0.0f;
    // Four code and data pairs fill f[5] to f[12]; the first empty code ends the list.
    for (int pair = 0; pair < 4; ++pair) {
        const char* code = f[5 + 2 * pair];
        const char* data = f[6 + 2 * pair];
        if (code[0] == '\0')
            break;
        // A code that is no number becomes -1 and is skipped, so it can't pass for code 0.
        switch (NMEANumberOr<std::int32_t>(code, -1)) {
        case 0: {
            const std::int32_t latitude = NMEADigits(data, 4);
            const std::int32_t longitude = latitude < 0 ? -1 : NMEADigits(data + 4, 4);
            if (longitude >= 0 && data[8] == '\0') {
                latitudeExtension = static_cast<std::uint16_t>(latitude);
                longitudeExtension = static_cast<std::uint16_t>(longitude);
                present |= kEnhancedPosition;
            }
            break;
        }
        case 2: {
            float tenths = 0.0f;
            // The data counts tenths: "123" is 12.3 knots.
            if (ReadNMEANumber(data, tenths) && tenths >= 0.0f) {
                speed = tenths / 10.0f;
                present |= kSpeed;
            }
            break;
        }
        case 3: {
            float tenths = 0.0f;
            if (ReadNMEANumber(data, tenths) && IsNMEADirection(tenths / 10.0)) {
                course = WrapDegrees(tenths / 10.0f);
                present |= kCourse;
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

} // namespace CNMEA_DSC
