/*
 * Feeds AIVDM sentence text to the parser and checks what comes out on the VDM and VDO channels.
 * The message tests create a recording listener first, then feed bodies one by one; the return
 * value tells whether a body was accepted, and the recorded copies tell what was published. A
 * first fragment of several already publishes a message of type 0, and the last one publishes the
 * decoded whole, so tests that look for complete messages must pass over type 0. The bit reader
 * and the ship type texts are tested directly, without sentences.
 */
#include "instruments/sentences/AISSentences.h"
#include "instruments/sentences/AISBits.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace CNEMA_AIS;
using ostrel::test::FeedBody;

// Two-part static reports, without checksums: sequential id 3 on channel A
// (MMSI 244660821), id 4 on A (235067890) and id 4 on B (219001234).
const char* const kFirst3A = "!AIVDM,2,1,3,A,53aDrE@2?u`U09Q`000l45>1A84@E80000000016=hN<873fN?SS4U3OQ1B0,0";
// The 2 at the end is the number of fill bits: 11 characters of 6 bits less 2 leave 64 bits for
// this fragment.
const char* const kSecond3A = "!AIVDM,2,2,3,A,C@000000000,2";
const char* const kFirst4A = "!AIVDM,2,1,4,A,53P;ItP2>?0dm`PkL00<Di@T>1=0U8U@0000001@BhQ?=7460GihRCC@0000,0";
const char* const kSecond4A = "!AIVDM,2,2,4,A,00000000000,2";
const char* const kFirst4B = "!AIVDM,2,1,4,B,53@niTP00000uP4;800pu8@T>1=@58000000000t;@D884A34:A2h@DP0000,0";
const char* const kSecond4B = "!AIVDM,2,2,4,B,00000000000,2";
// Comes from the same MMSI as kFirst3A, 244660821, but is whole in one fragment and so has an
// empty sequential id.
const char* const kPositionReport = "!AIVDM,1,1,,A,13aDrE@6AtPDP5vMdhQ8JFe:018l,0";

// Copies every AIS message published, VDM and VDO alike.
class AISMessages final : public Listener<VDM>, public Listener<VDO> {
public:
    void OnUpdate(VDM& sentence) override { Record(sentence); }
    void OnUpdate(VDO& sentence) override { Record(sentence); }

    // Needs at least one recorded message, since back() of an empty vector is undefined.
    const AISMessage& Last() const { return messages.back(); }

    std::vector<AISMessage> messages;
    // Addresses for comparison only: by the time a test looks, the object may hold a later
    // message.
    std::vector<const CAIS_Sentence*> objects;

private:
    void Record(CAIS_Sentence& sentence)
    {
        // Copied by value, because the published object is filled again by later messages.
        messages.push_back(sentence);
        objects.push_back(&sentence);
    }
};

TEST(AISSentencesTest, TwoPartMessagePublishesTypeZeroThenTheWhole)
{
    AISMessages messages;
    ASSERT_TRUE(FeedBody(kFirst3A));
    EXPECT_EQ(messages.Last().messageType, 0);
    EXPECT_EQ(messages.Last().mmsi, 0u);
    EXPECT_EQ(messages.Last().channel, 'A');
    EXPECT_STREQ(messages.Last().name, "");
    ASSERT_TRUE(FeedBody(kSecond3A));
    EXPECT_EQ(messages.Last().messageType, 5);
    EXPECT_EQ(messages.Last().mmsi, 244660821u);
    EXPECT_STREQ(messages.Last().destination, "NLRTM>DEHAM");
}

TEST(AISSentencesTest, InterleavedMessagesAreAssembledApart)
{
    struct Case {
        const char* name;
        std::vector<const char*> order;
        std::vector<std::uint32_t> mmsis; // of the complete messages, in order
    };
    // The fragments of one message are matched by sequential id and channel together, so changing
    // either one keeps two messages apart. The MMSIs are expected in the order in which the
    // messages are completed, not begun: in the crossed case B finishes first and 219001234 leads.
    const Case cases[] = {
        { "same id, both channels", { kFirst4A, kFirst4B, kSecond4A, kSecond4B }, { 235067890, 219001234 } },
        { "same id, both channels, crossed", { kFirst4A, kFirst4B, kSecond4B, kSecond4A }, { 219001234, 235067890 } },
        { "same channel, two ids", { kFirst3A, kFirst4A, kSecond3A, kSecond4A }, { 244660821, 235067890 } },
        { "single fragment in between", { kFirst4B, kPositionReport, kSecond4B }, { 244660821, 219001234 } },
        { "a new first fragment restarts its message", { kFirst4A, kFirst4A, kSecond4A }, { 235067890 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AISMessages messages;
        for (const char* body : c.order)
            EXPECT_TRUE(FeedBody(body)) << body;
        std::vector<std::uint32_t> complete;
        for (const AISMessage& m : messages.messages) {
            // First fragments are published with type 0 and MMSI 0 and would otherwise show up in
            // the list.
            if (m.messageType != 0)
                complete.push_back(m.mmsi);
        }
        EXPECT_EQ(complete, c.mmsis);
    }
}

TEST(AISSentencesTest, FragmentsOfTwoSourcesDoNotMix)
{
    CNoConnection first;
    CNoConnection second;
    AISMessages messages;
    // Index 13 is the channel letter, after "!AIVDM,2,1,4,". With B changed to A both messages
    // have the same id and channel, and only the connection they arrive on tells them apart.
    const std::string otherFirst = std::string(kFirst4B).replace(13, 1, "A");
    ASSERT_TRUE(FeedBody(kFirst4A, &first));
    ASSERT_TRUE(FeedBody(otherFirst, &second));
    ASSERT_TRUE(FeedBody(kSecond4A, &first));
    EXPECT_EQ(messages.Last().mmsi, 235067890u);
    // The same closing fragment serves both sources; the MMSI is in the first fragment, so it
    // shows which message was completed.
    ASSERT_TRUE(FeedBody(kSecond4A, &second));
    EXPECT_EQ(messages.Last().mmsi, 219001234u);
}

TEST(AISSentencesTest, TooManyUnfinishedMessagesEvictTheOldest)
{
    // 25 first fragments, one more than there are assemblies, spread over
    // three sources with ids 0 to 9: the first message is evicted.
    CNoConnection sources[3];
    for (CNoConnection& source : sources)
        source.StopRelaying();
    AISMessages messages;
    // Everything from index 15 on: the payload with its ",0" fill field, so only the id has to be
    // put in front.
    const std::string payload = std::string(kFirst4A).substr(15);
    for (int i = 0; i < 25; ++i) {
        const std::string first = "!AIVDM,2,1," + std::to_string(i % 10) + ",A," + payload;
        // i / 10 picks the source and i % 10 the id, so no two of the 25 share both. The last, i =
        // 24, is id 4 on source 2.
        ASSERT_TRUE(FeedBody(first, &sources[i / 10])) << i;
    }
    // Message i = 0 was evicted, so its second fragment has nothing to continue. The next oldest,
    // i = 1, must still complete, which shows that only one was given up.
    EXPECT_FALSE(FeedBody("!AIVDM,2,2,0,A,00000000000,2", &sources[0]));
    EXPECT_TRUE(FeedBody("!AIVDM,2,2,1,A,00000000000,2", &sources[0]));
    EXPECT_EQ(messages.Last().mmsi, 235067890u);
    // The newest one is still there as well.
    EXPECT_TRUE(FeedBody("!AIVDM,2,2,4,A,00000000000,2", &sources[2]));
    EXPECT_EQ(messages.Last().messageType, 5);
    EXPECT_EQ(messages.Last().mmsi, 235067890u);
}

TEST(AISSentencesTest, FragmentsThatDoNotContinueTheirMessageAreDropped)
{
    AISMessages messages;
    // A second fragment without its first is refused and publishes nothing.
    EXPECT_FALSE(FeedBody(kSecond4A));
    EXPECT_TRUE(messages.messages.empty());

    // Fragment 3 of 3 after fragment 1 drops the message: its fragment 2
    // cannot complete it any more.
    EXPECT_TRUE(FeedBody("!AIVDM,3,1,5,A,53P;ItP2>?0dm`PkL00<,0"));
    EXPECT_FALSE(FeedBody("!AIVDM,3,3,5,A,00000000000,2"));
    EXPECT_FALSE(FeedBody("!AIVDM,3,2,5,A,Di@T>1=0U8U@0000001@BhQ?=7460GihRCC@0000,0"));

    // A fragment count that changes mid-message drops it too.
    EXPECT_TRUE(FeedBody(kFirst4A));
    EXPECT_FALSE(FeedBody("!AIVDM,3,2,4,A,00000000000,2"));
    // This fragment would have completed the message begun above, had the changed count not
    // dropped it.
    EXPECT_FALSE(FeedBody(kSecond4A));

    // Malformed fragment fields.
    for (const char* body : { "!AIVDM,2,3,1,A,000,0", "!AIVDM,0,0,,A,000,0", "!AIVDM,,,,A,000,0",
             "!AIVDM,12,1,1,A,000,0", "!AIVDM,1,1,,A" })
        EXPECT_FALSE(FeedBody(body)) << body;
    // The accepted first fragments did publish, but no message was ever completed.
    for (const AISMessage& m : messages.messages)
        EXPECT_EQ(m.messageType, 0);
}

TEST(AISSentencesTest, ArmourAndLengthAreChecked)
{
    AISMessages messages;
    struct Case {
        const char* body;
        bool published;
    };
    // The refused bodies are cut short, hold a character outside the armour alphabet (space, X,
    // 0x7f), or have a payload that is empty or has 6 bits, enough for the type alone.
    const Case cases[] = {
        { "!AIVDM,1,1,,A,13aDrE@00jPD940Md``0I382018l,0", true },
        { "!AIVDM,1,1,,A,13aDrE@00jPD940Md``0,0", false }, // 120 bits of a 168-bit report
        { "!AIVDM,1,1,,A,13aDrE@00jPD940Md``0I382018 ,0", false },
        { "!AIVDM,1,1,,A,13aDrE@00jPD9X0Md``0I382018l,0", false },
        { "!AIVDM,1,1,,A,13aDrE@00jPD940Md``0I382018l\x7f,0", false }, { "!AIVDM,1,1,,A,,0", false },
        { "!AIVDM,1,1,,A,1,0", false },
        { "!AIVDM,1,1,,A,Kk`l8SI@9:Cj<D;@,0", true }, // type 27, only type and MMSI decoded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::size_t before = messages.messages.size();
        // The return value and the number of publications must agree: a refused body leaves no
        // trace on the channel.
        EXPECT_EQ(FeedBody(c.body), c.published);
        EXPECT_EQ(messages.messages.size(), before + (c.published ? 1 : 0));
    }
    EXPECT_EQ(messages.Last().messageType, 27);
    EXPECT_EQ(messages.Last().mmsi, 244123789u);
    EXPECT_FALSE(IsAISPositionAvailable(messages.Last().latitude, messages.Last().longitude));
}

TEST(AISSentencesTest, OverlongMessagesAreCutAt992Bits)
{
    AISMessages messages;
    // Three fragments of 60 characters make 1080 bits, 88 more than are kept. The excess is
    // dropped without refusing the last fragment, and the leading "1" of the first still gives
    // type 1.
    const std::string payload(60, 'w');
    for (int n = 1; n <= 3; ++n) {
        const std::string body = "!AIVDM,3," + std::to_string(n) + ",9,B,1" + payload.substr(1) + ",0";
        EXPECT_TRUE(FeedBody(body));
    }
    EXPECT_EQ(messages.Last().messageType, 1);
}

TEST(AISSentencesTest, PooledObjectsNeverShowFieldsOfAnEarlierMessageType)
{
    AISMessages messages;
    ASSERT_TRUE(FeedBody(kFirst3A));
    ASSERT_TRUE(FeedBody(kSecond3A));
    ASSERT_TRUE(FeedBody(kPositionReport));
    ASSERT_TRUE(FeedBody("!AIVDM,1,1,,A,H3aQddP00000000000000000000,2"));
    ASSERT_EQ(messages.objects.size(), 4u);
    // The same object carried types 5, 1 and 24 in turn, so anything not reset between them would
    // show in the copies below.
    EXPECT_EQ(messages.objects[1], messages.objects[2]);
    EXPECT_EQ(messages.objects[2], messages.objects[3]);

    const AISMessage& position = messages.messages[2];
    EXPECT_EQ(position.messageType, 1);
    EXPECT_STREQ(position.name, "");
    EXPECT_STREQ(position.callSign, "");
    EXPECT_STREQ(position.destination, "");
    EXPECT_STREQ(position.shipTypeText, "");
    EXPECT_EQ(position.imoNumber, 0u);
    EXPECT_EQ(position.toBow, 0);
    EXPECT_FLOAT_EQ(position.draught, 0.0f);

    // A part A of a static report: no position, course or heading, and a
    // name made only of '@' reads empty.
    const AISMessage& partA = messages.messages[3];
    EXPECT_EQ(partA.messageType, 24);
    EXPECT_EQ(partA.partNumber, 0u);
    EXPECT_STREQ(partA.name, "");
    // Fields that the type does not carry must read as not available rather than zero, because 0
    // is a real latitude, course and heading.
    EXPECT_FALSE(IsAISPositionAvailable(partA.latitude, partA.longitude));
    EXPECT_FALSE(IsAISCourseAvailable(partA.courseOverGround));
    EXPECT_FALSE(IsAISHeadingAvailable(partA.heading));
    EXPECT_FALSE(partA.rateOfTurnValid);
    EXPECT_EQ(partA.navigationalStatus, kNavigationalStatusNotDefined);
    EXPECT_EQ(partA.timeStamp, kTimeStampNotAvailable);
}

TEST(AISBitsTest, BitsAndTextReaders)
{
    AISBitBuffer bits;
    // "0" is 000000, "w" 111111, "W" 100111, "`" 101000.
    ASSERT_TRUE(bits.AppendArmour("0wW`www"));
    // Seven characters of 6 bits each.
    EXPECT_EQ(bits.count, 42);
    AISBitCursor cursor { &bits, 0 };
    EXPECT_EQ(GetAISBits(cursor, 6), 0u);
    EXPECT_EQ(GetAISBits(cursor, 6), 63u);
    EXPECT_EQ(GetAISBits(cursor, 12), 0b100111101000u);
    EXPECT_EQ(cursor.position, 24);
    cursor.position = 28;
    // Bits 28 to 41 are ones, beyond them zeros: across the word boundary.
    EXPECT_EQ(GetAISBits(cursor, 20), 0b11111111111111000000u);
    cursor.position = 6;
    // Six ones are 63 unsigned but -1 in two's complement.
    EXPECT_EQ(GetAISSignedBits(cursor, 6), -1);
    // Reading starts past the 42 bits held, and further on far past the 992 a message can have;
    // both give zeros.
    cursor.position = 1000;
    EXPECT_EQ(GetAISBits(cursor, 31), 0u);
    cursor.position = 5000;
    EXPECT_EQ(GetAISBits(cursor, 8), 0u);

    AISBitBuffer text;
    // "HI " then '@' fill: 8 9 32 0 0.
    ASSERT_TRUE(text.AppendArmour("89P00"));
    AISBitCursor at { &text, 0 };
    char destination[8];
    GetAISText(destination, sizeof destination, at, 30);
    EXPECT_STREQ(destination, "HI");
    // Room for one character and the terminator. The cursor must still move over all 30 bits, or
    // the field after a cut text would be read from the wrong place.
    char small[2];
    at.position = 0;
    GetAISText(small, sizeof small, at, 30);
    EXPECT_STREQ(small, "H");
    EXPECT_EQ(at.position, 30);
}

TEST(AISSentencesTest, ShipTypeTexts)
{
    // A second digit of 1 or 4 adds hazard A or D, while 9 adds nothing. Codes without a text of
    // their own, such as 38 and those from 100 up, show their number.
    const std::pair<int, const char*> cases[] = {
        { 0, "Unknown" },
        { 24, "WIG:Haz D" },
        { 30, "Fishing" },
        { 37, "Pleasure craft" },
        { 38, "Type 38" },
        { 52, "Tug" },
        { 58, "Medical" },
        { 69, "Passenger ship" },
        { 71, "Cargo ship:Haz A" },
        { 89, "Tanker" },
        { 99, "Ship" },
        { 100, "Type 100" },
        { 120, "Type 120" },
        { 255, "Type 255" },
    };
    for (const auto& [code, text] : cases) {
        AISMessage message;
        AISShipTypeText(message, code);
        EXPECT_STREQ(message.shipTypeText, text) << code;
    }
}

} // namespace
