/*
 * Turns VDM and VDO sentences into decoded AIS messages. Parse unpacks a single-fragment payload
 * at once, while the fragments of a longer message gather in a shared table, keyed by source,
 * sequence id and channel. They must arrive in order from 1, and a gap abandons the message. Once
 * complete, the message is checked for length and handed to the decoder of its type, which reads
 * fields at fixed bit positions. Parse also returns true for an accepted fragment that is not the
 * last, when no message has been decoded yet.
 */
#include "instruments/sentences/AISSentences.h"

#include "instruments/sentences/AISBits.h"
#include "instruments/sentences/NMEAFields.h"

#include <cstdio>

namespace CNEMA_AIS {
namespace {

const TNMEASentenceType<VDM> g_vdmType(3, "VDM");
const TNMEASentenceType<VDO> g_vdoType(3, "VDO");

// One degree is 60 * 10000 = 600000 units, so raw 600000 gives 1 degree.
constexpr double kPositionUnit = 1.6666666666666667e-6; // degrees per 1/10000 minute
constexpr unsigned kAircraftSpeedNotAvailable = 1023;

// A multi-fragment message being put together.
struct Assembly {
    bool inUse = false;
    const CNMEASource* source = nullptr;
    std::int32_t sequenceId = 0;
    char channel = 0;
    std::int32_t fragmentCount = 0;
    // Stays 0 until the payload of fragment 1 has been accepted.
    std::int32_t lastFragment = 0;
    std::uint32_t started = 0; // for evicting the oldest unfinished message
    AISBitBuffer bits;

    bool Is(const CNMEASource* otherSource, std::int32_t otherId, char otherChannel) const
    {
        // A freed slot keeps its old key, so inUse has to be tested as well.
        return inUse && source == otherSource && sequenceId == otherId && channel == otherChannel;
    }
};

// Two channels times ten sequential ids cover one source; more than that
// in flight at once evicts the oldest.
constexpr int kAssemblies = 24;
Assembly g_assemblies[kAssemblies];
// Advances by one per started message, which orders the assemblies by age without a real clock.
std::uint32_t g_assemblyClock = 0;

Assembly* FindAssembly(const CNMEASource* source, std::int32_t sequenceId, char channel)
{
    for (Assembly& assembly : g_assemblies) {
        if (assembly.Is(source, sequenceId, channel))
            return &assembly;
    }
    return nullptr;
}

// The message's own assembly when it is under way, else the first free
// one, else the oldest.
Assembly& AssemblyToStart(const CNMEASource* source, std::int32_t sequenceId, char channel)
{
    // Reusing the slot keeps each key unique in the table, as FindAssembly relies on. A repeated
    // first fragment therefore restarts its message.
    if (Assembly* same = FindAssembly(source, sequenceId, channel))
        return *same;
    Assembly* oldest = &g_assemblies[0];
    for (Assembly& assembly : g_assemblies) {
        if (!assembly.inUse)
            return assembly;
        // Unsigned subtraction keeps ages right when the clock wraps: at clock 2, a start of
        // 4294967295 has age 3.
        if (g_assemblyClock - assembly.started > g_assemblyClock - oldest->started)
            oldest = &assembly;
    }
    return *oldest;
}

Assembly& StartAssembly(const CNMEASource* source, std::int32_t sequenceId, char channel, std::int32_t count)
{
    Assembly& slot = AssemblyToStart(source, sequenceId, channel);
    slot.inUse = true;
    slot.source = source;
    slot.sequenceId = sequenceId;
    slot.channel = channel;
    slot.fragmentCount = count;
    slot.lastFragment = 0;
    slot.started = g_assemblyClock++;
    // Needed on reuse: AppendArmour continues at the old count and ORs into the old bits.
    slot.bits.Clear();
    return slot;
}

// A single-digit field from 1 to 9; 0 otherwise.
std::int32_t FragmentField(const char* field)
{
    // field[1] is read only after a digit was found, so an empty field is no problem. "10" gives
    // 0, since a second character follows.
    return (field[0] >= '1' && field[0] <= '9' && field[1] == '\0') ? field[0] - '0' : 0;
}

// Reads fields at fixed bit positions of one message.
class MessageReader {
public:
    // Keeps a reference, so the buffer must outlive the reader.
    explicit MessageReader(const AISBitBuffer& bits)
        : m_bits(bits)
    { }

    std::int32_t Length() const { return m_bits.count; }

    unsigned Unsigned(int start, int length)
    {
        // Each read starts a fresh cursor from bit 0 of the message, so fields can be read in any
        // order. Bits past the end read as 0, which looks like real data; RequiredBits guards
        // against that.
        AISBitCursor cursor { &m_bits, start };
        return GetAISBits(cursor, length);
    }

    std::int32_t Signed(int start, int length)
    {
        AISBitCursor cursor { &m_bits, start };
        return GetAISSignedBits(cursor, length);
    }

    // No range check: the AIS "not available" positions come out as longitude 181 and latitude 91,
    // for the caller to recognise.
    double Position(int start, int length) { return Signed(start, length) * kPositionUnit; }

    template <std::size_t N> void Text(char (&destination)[N], int start, int length)
    {
        // N includes the closing NUL, so a 120-bit field of 20 characters needs an array of 21 to
        // be kept whole.
        AISBitCursor cursor { &m_bits, start };
        GetAISText(destination, N, cursor, length);
    }

private:
    const AISBitBuffer& m_bits;
};

// Speed in tenths of a knot; the "not available" 1023 and anything above
// 100 knots read as 0.
float TenthsOfKnot(unsigned raw)
{
    const float speed = static_cast<float>(raw) * 0.1f;
    // Raw 1000 still gives 100 knots; 1001 already gives 0.
    return speed > 100.0f ? 0.0f : speed;
}

// Speed in whole knots of an aircraft; the "not available" 1023 reads as 0.
float WholeKnots(unsigned raw)
{
    return raw == kAircraftSpeedNotAvailable ? 0.0f : static_cast<float>(raw);
}

// Reads 30 consecutive bits in widths 9, 9, 6 and 6. The two lengths need 16-bit members, as 9
// bits reach 511.
void DecodeDimensions(AISMessage& m, MessageReader& r, int start)
{
    m.toBow = static_cast<std::uint16_t>(r.Unsigned(start, 9));
    m.toStern = static_cast<std::uint16_t>(r.Unsigned(start + 9, 9));
    m.toPort = static_cast<std::uint8_t>(r.Unsigned(start + 18, 6));
    m.toStarboard = static_cast<std::uint8_t>(r.Unsigned(start + 24, 6));
}

void DecodeShipType(AISMessage& m, MessageReader& r, int start)
{
    m.shipType = static_cast<std::uint8_t>(r.Unsigned(start, 8));
    AISShipTypeText(m, m.shipType);
}

void DecodePositionReport(AISMessage& m, MessageReader& r)
{
    m.navigationalStatus = static_cast<std::uint8_t>(r.Unsigned(38, 4));
    const std::int32_t turn = r.Signed(42, 8);
    // The raw value is 4.733 times the square root of the turn rate in degrees per minute, so it
    // is divided and squared: raw 20 gives about 17.9.
    const double root = turn / 4.733;
    const double square = root * root;
    // Raw 126 gives 708.7 and is valid; 127 gives just over 720 and is not. That leaves out -128,
    // "not available", and ±127, which carry no measured rate.
    m.rateOfTurnValid = square < 720.0;
    // Squaring lost the sign, so it is taken from the raw value again.
    m.rateOfTurn = m.rateOfTurnValid ? static_cast<float>(turn < 0 ? -square : square) : 0.0f;
    m.speedOverGround = TenthsOfKnot(r.Unsigned(50, 10));
    m.longitude = r.Position(61, 28);
    m.latitude = r.Position(89, 27);
    // The "not available" codes pass through here and in the heading: course 3600 becomes 360
    // degrees, and heading stays 511.
    m.courseOverGround = static_cast<float>(r.Unsigned(116, 12)) * 0.1f;
    m.heading = static_cast<float>(r.Unsigned(128, 9));
    m.timeStamp = static_cast<std::uint8_t>(r.Unsigned(137, 6));
}

void DecodeBaseStation(AISMessage& m, MessageReader& r)
{
    // Date and time fill bits 38 to 77 without a gap. Nothing checks them, so a station without a
    // clock can deliver year 0 or hour 24.
    m.year = static_cast<std::uint16_t>(r.Unsigned(38, 14));
    m.month = static_cast<std::uint8_t>(r.Unsigned(52, 4));
    m.day = static_cast<std::uint8_t>(r.Unsigned(56, 5));
    m.hour = static_cast<std::uint8_t>(r.Unsigned(61, 5));
    m.minute = static_cast<std::uint8_t>(r.Unsigned(66, 6));
    m.second = static_cast<std::uint8_t>(r.Unsigned(72, 6));
    m.longitude = r.Position(79, 28);
    m.latitude = r.Position(107, 27);
}

void DecodeStaticAndVoyage(AISMessage& m, MessageReader& r)
{
    m.imoNumber = r.Unsigned(40, 30);
    r.Text(m.callSign, 70, 42);
    // The name takes bits 112 to 231, directly followed by the ship type at 232.
    r.Text(m.name, 112, 120);
    DecodeShipType(m, r, 232);
    DecodeDimensions(m, r, 240);
    m.etaMonth = static_cast<std::uint8_t>(r.Unsigned(274, 4));
    m.etaDay = static_cast<std::uint8_t>(r.Unsigned(278, 5));
    m.etaHour = static_cast<std::uint8_t>(r.Unsigned(283, 5));
    m.etaMinute = static_cast<std::uint8_t>(r.Unsigned(288, 6));
    // Tenths of a metre: raw 255, the largest, gives 25.5.
    m.draught = static_cast<float>(r.Unsigned(294, 8)) * 0.1f;
    // Ends at bit 422, while 420 bits are accepted. The last character, from bit 416, then lacks
    // its two lowest bits, read as 0; a padding '@' (0) or space (32) is unaffected.
    r.Text(m.destination, 302, 120);
}

void DecodeSearchAndRescueAircraft(AISMessage& m, MessageReader& r)
{
    m.altitude = static_cast<std::uint16_t>(r.Unsigned(38, 12));
    // Same bits as in a position report but a different unit: raw 150 means 150 knots here, not
    // 15.
    m.speedOverGround = WholeKnots(r.Unsigned(50, 10));
    m.longitude = r.Position(61, 28);
    m.latitude = r.Position(89, 27);
    m.courseOverGround = static_cast<float>(r.Unsigned(116, 12)) * 0.1f;
    m.timeStamp = static_cast<std::uint8_t>(r.Unsigned(128, 6));
}

// Each field sits four bits before its place in DecodePositionReport: speed at 46 instead of 50,
// heading at 124 instead of 128.
void DecodeClassBPosition(AISMessage& m, MessageReader& r)
{
    m.speedOverGround = TenthsOfKnot(r.Unsigned(46, 10));
    m.longitude = r.Position(57, 28);
    m.latitude = r.Position(85, 27);
    m.courseOverGround = static_cast<float>(r.Unsigned(112, 12)) * 0.1f;
    m.heading = static_cast<float>(r.Unsigned(124, 9));
    m.timeStamp = static_cast<std::uint8_t>(r.Unsigned(133, 6));
}

void DecodeClassBExtended(AISMessage& m, MessageReader& r)
{
    // The extended report begins with the same layout as type 18, so a change there affects type
    // 19 too.
    DecodeClassBPosition(m, r);
    r.Text(m.name, 143, 120);
    DecodeShipType(m, r, 263);
    DecodeDimensions(m, r, 271);
}

void DecodeAidToNavigation(AISMessage& m, MessageReader& r)
{
    m.aidType = static_cast<std::uint8_t>(r.Unsigned(38, 5));
    r.Text(m.name, 43, 120);
    // The name ends at bit 162; bit 163, the accuracy flag, is skipped.
    m.longitude = r.Position(164, 28);
    m.latitude = r.Position(192, 27);
}

void DecodeStaticData(AISMessage& m, MessageReader& r)
{
    m.partNumber = r.Unsigned(38, 2);
    // Name and call sign come in separate messages. Only the fields of the received part are
    // filled, so the caller has to join the parts by mmsi and look at partNumber first. Parts 2
    // and 3 set nothing but the number.
    if (m.partNumber == 0) {
        r.Text(m.name, 40, 120);
    } else if (m.partNumber == 1) {
        DecodeShipType(m, r, 40);
        r.Text(m.vendorId, 48, 42);
        r.Text(m.callSign, 90, 42);
        DecodeDimensions(m, r, 132);
    }
}

// Bits a message of a type must have for the fields decoded from it; the
// destination of type 5 may lack its last bits, as some transponders send.
int RequiredBits(int type, unsigned partNumber)
{
    // Each value but that of type 5 is the end of the last field decoded: type 1 ends with the
    // time stamp at 137 + 6 = 143, type 19 with the dimensions at 271 + 30 = 301. A decoder that
    // reads further needs a larger value here.
    switch (type) {
    case 1:
    case 2:
    case 3:
        return 143;
    case 4:
    case 11:
    case 9:
        return 134;
    case 5:
        return 420;
    case 18:
        return 139;
    case 19:
        return 301;
    case 21:
        return 219;
    case 24:
        return partNumber == 0 ? 160 : partNumber == 1 ? 162 : 40;
    default:
        return 38;
    }
}

// Decodes a complete message; false when it is too short for its type.
bool DecodeMessage(AISMessage& m, const AISBitBuffer& bits)
{
    MessageReader r(bits);
    const auto type = static_cast<int>(r.Unsigned(0, 6));
    // The part number is read before the length is known. If its bits are absent it reads as 0,
    // which asks for 160 bits, so the short message is still rejected.
    if (r.Length() < RequiredBits(type, type == 24 ? r.Unsigned(38, 2) : 0))
        return false;
    m.messageType = static_cast<std::uint8_t>(type);
    m.mmsi = r.Unsigned(8, 30);
    m.shipTypeText[0] = '\0';
    switch (type) {
    case 1:
    case 2:
    case 3:
        DecodePositionReport(m, r);
        break;
    case 4:
    case 11:
        DecodeBaseStation(m, r);
        break;
    case 5:
        DecodeStaticAndVoyage(m, r);
        break;
    case 9:
        DecodeSearchAndRescueAircraft(m, r);
        break;
    case 18:
        DecodeClassBPosition(m, r);
        break;
    case 19:
        DecodeClassBExtended(m, r);
        break;
    case 21:
        DecodeAidToNavigation(m, r);
        break;
    case 24:
        DecodeStaticData(m, r);
        break;
    // Other types succeed with only messageType and mmsi set.
    default:
        break;
    }
    return true;
}

} // namespace

// The tens digit selects the category and the units digit refines it: 36 gives "Sailing", 52
// "Tug", 71 "Cargo ship:Haz A". Tens 3 and 5 have tables of their own because their units name
// separate kinds of craft.
void AISShipTypeText(AISMessage& message, int code)
{
    static const char* const kFishingToSailing[10] = { "Fishing", "Towing", "Big Towing", "Dredging", "Diving",
        "Military", "Sailing", "Pleasure craft", "Type 38", "Type 39" };
    static const char* const kSpecialCraft[10] = { "Pilot", "Search and rescue", "Tug", "Tender", "Anti-pollution",
        "Law enforcement", "Type 56", "Type 57", "Medical", "Type 59" };
    static const char* const kTens[10]
        = { "Unknown", "1", "WIG", "", "HSC", "", "Passenger ship", "Cargo ship", "Tanker", "Ship" };
    static const char* const kUnits[10] = { "", ":Haz A", ":Haz B", ":Haz C", ":Haz D", "", "", "", "", "" };

    char* text = message.shipTypeText;
    // Works because shipTypeText is an array; snprintf cuts longer text to this size and ends it
    // with a NUL.
    const std::size_t size = sizeof message.shipTypeText;
    // Beyond two digits the table lookups would run out of range, so 120 becomes "Type 120".
    if (code < 0 || code >= 100) {
        std::snprintf(text, size, "Type %d", code);
        return;
    }
    const int tens = code / 10;
    const int units = code % 10;
    if (tens == 3) {
        std::snprintf(text, size, "%s", kFishingToSailing[units]);
    } else if (tens == 5) {
        std::snprintf(text, size, "%s", kSpecialCraft[units]);
    } else {
        std::snprintf(text, size, "%s%s", kTens[tens], kUnits[units]);
    }
}

bool CAIS_Sentence::Parse(char* text)
{
    // Assigns only the AISMessage base, so nothing from an earlier parse survives there while the
    // rest of the object is kept.
    static_cast<AISMessage&>(*this) = AISMessage {};
    char* f[6];
    SplitNMEAFields(text, 6, f);
    const std::int32_t count = FragmentField(f[1]);
    const std::int32_t number = FragmentField(f[2]);
    // Rejects impossible numbering such as fragment 3 of 2 before the table is touched.
    if (count == 0 || number == 0 || number > count)
        return false;
    // Set before assembling, since it is part of the key; an empty field gives NUL.
    channel = f[4][0];

    if (count == 1) {
        // A single fragment uses a local buffer and takes no slot, so it cannot evict an
        // unfinished message.
        AISBitBuffer bits;
        return bits.AppendArmour(f[5]) && DecodeMessage(*this, bits);
    }

    const std::int32_t sequenceId = NMEANumberOr<std::int32_t>(f[3], -1);
    Assembly* assembly = nullptr;
    if (number == 1) {
        assembly = &StartAssembly(source, sequenceId, channel, count);
    } else {
        assembly = FindAssembly(source, sequenceId, channel);
        if (!assembly)
            return false;
        // After fragment 1 of 3, fragment 3 finds lastFragment 1 instead of 2. The slot is freed,
        // and the message can only begin again with a new fragment 1. A repeated fragment 2 ends
        // it the same way.
        if (assembly->fragmentCount != count || assembly->lastFragment != number - 1) {
            assembly->inUse = false;
            return false;
        }
    }
    // The failed fragment added nothing, so joining later ones would shift all following bits; the
    // message is abandoned.
    if (!assembly->bits.AppendArmour(f[5])) {
        assembly->inUse = false;
        return false;
    }
    assembly->lastFragment = number;
    if (number < count)
        return true;
    // Freeing clears only the flag, so the bits stay readable for the decoding below. Doing it
    // first releases the slot even when decoding fails.
    assembly->inUse = false;
    return DecodeMessage(*this, assembly->bits);
}

} // namespace CNEMA_AIS
