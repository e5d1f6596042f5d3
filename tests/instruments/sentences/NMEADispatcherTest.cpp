/*
 * Checks the way of a line through the dispatcher: finding the start, comparing the checksum,
 * applying the input filter, matching the address, publishing to typed subscribers and then
 * relaying the raw text. LastSentence, Stopper and Reactor stand for typed subscribers and
 * RawLines for the raw channel, on which SendNMEASentence also puts the program's own sentences.
 * Feed returns true when a line was published or relayed. Channels are shared by the whole process
 * and exist only while something listens, so the life of each listener, often limited by a block,
 * is part of what is tested. The last tests cover subscribers that feed, send or disappear during
 * a publication, and the reuse of pooled objects.
 */
#include "core/text/StringUtils.h"
#include "instruments/sentences/AISSentences.h"
#include "instruments/sentences/GPSSentences.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "instruments/sentences/PVTQSentences.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using ostrel::test::Feed;
using ostrel::test::LastSentence;
using ostrel::test::RawLines;
using ostrel::test::WithChecksum;

// Kept without a checksum, so that the tests can add a right one, a wrong one or none.
const std::string kDepth = "$SDDPT,4.1,-0.5";

TEST(NMEADispatcherTest, ChecksumAndStartCharacter)
{
    struct Case {
        const char* name;
        std::string line;
        bool published;
    };
    // Text before the start character is skipped, but without a start character there is no
    // sentence. In the last two rows z and a both read as 0, so *z3 and *a3 each mean 03, which is
    // the real sum.
    const Case cases[] = {
        { "valid", WithChecksum(kDepth), true },
        { "noise before the start", "xx\x01 garbage" + WithChecksum(kDepth), true },
        { "line end after the checksum", WithChecksum(kDepth) + "\r\n", true },
        { "wrong checksum", kDepth + "*00", false },
        { "no checksum", kDepth, false },
        { "one checksum digit", kDepth + "*6", false },
        { "marker at the end", kDepth + "*", false },
        { "no start character", WithChecksum(kDepth).substr(1), false },
        { "empty", "", false },
        { "lower-case digits", "$SDDPT,4.1,-0.5*5c", false },
        // The checksum of this one is 03, and a digit that is not one reads as 0.
        { "non-digit reads as 0", "$SDDPT,1.1,-0.5,P*z3", true },
        { "lower-case digits that read as the sum", "$SDDPT,1.1,-0.5,P*a3", true },
    };
    // Confirms the sum that the last two rows rely on; were it not 03, they would prove nothing
    // about how the digits are read.
    ASSERT_EQ(WithChecksum("$SDDPT,1.1,-0.5,P"), "$SDDPT,1.1,-0.5,P*03");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new subscriber for each row, so the expected count is 0 or 1 and does not build up.
        LastSentence<CNMEA_Instruments::DPT> depth;
        EXPECT_EQ(Feed(c.line), c.published);
        EXPECT_EQ(depth.received, c.published ? 1 : 0);
    }
}

TEST(NMEADispatcherTest, AISLinesStartWithExclamationMark)
{
    LastSentence<CNEMA_AIS::VDM> vdm;
    // The text in front shows that an exclamation mark is searched for in the same way as a dollar
    // sign. The MMSI is unpacked from the encoded payload, so it also proves that the payload was
    // read.
    EXPECT_TRUE(Feed("noise!AIVDM,1,1,,A,13aDrE@6AtPDP5vMdhQ8JFe:018l,0*5C"));
    ASSERT_EQ(vdm.received, 1);
    EXPECT_EQ(vdm->mmsi, 244660821u);
}

TEST(NMEADispatcherTest, AddressMatching)
{
    LastSentence<CNMEA_GPS::RMC> rmc;
    LastSentence<CNMEA_Instruments::MWV> mwv;
    LastSentence<NMEA_PVTQ::SetStartTimer> timer;
    LastSentence<NMEA_PVTQ::AcknowledgeNotifications> acknowledge;
    struct Case {
        std::string body;
        // Points at the counter of the subscriber that should get the sentence, so it can be read
        // before and after the feed.
        const int* counter;
    };
    // For standard sentences the two talker letters are skipped and three letters compared, so GP
    // and GN both reach RMC, and the extra X in GPRMCX does no harm. The PVTQ sentences are
    // matched from the first letter, together with the name in their second field.
    const Case cases[] = {
        { "$GPRMCX,,V,,,,,,,,,,N", &rmc.received },
        { "$GNRMC,,V,,,,,,,,,,N", &rmc.received },
        { "$WIMWV,045,R,10,M,A", &mwv.received },
        { "$IIMWV,045,R,10,M,A", &mwv.received },
        { "$PVTQ,SetStartTimer,1796474096,5", &timer.received },
        { "$PVTQ,ACKALLALERTS", &acknowledge.received },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const int before = *c.counter;
        EXPECT_TRUE(Feed(WithChecksum(c.body)));
        EXPECT_EQ(*c.counter, before + 1);
    }
    // Identifiers are compared at their offset only.
    const std::string misses[] = { "$RMC,1", "$GPRM", "$XXPVTQ,SetStartTimer,1,2", "$PVTQ,SetStart,1" };
    // The sum over all four counters also catches a line that reaches the wrong subscriber. $RMC
    // has no talker in front, so the letters at the compared place are not RMC, and SetStart is
    // only the beginning of a known name.
    const int total = rmc.received + mwv.received + timer.received + acknowledge.received;
    for (const std::string& body : misses)
        EXPECT_FALSE(Feed(WithChecksum(body))) << body;
    EXPECT_EQ(rmc.received + mwv.received + timer.received + acknowledge.received, total);
}

TEST(NMEADispatcherTest, ProprietarySentencesCarryTheirFields)
{
    LastSentence<NMEA_PVTQ::SetStartTimer> timer;
    LastSentence<NMEA_PVTQ::SetStartLine> line;
    ASSERT_TRUE(Feed(WithChecksum("$PVTQ,SetStartTimer,1796474096,5")));
    EXPECT_DOUBLE_EQ(timer->startTime, 1796474096.0);
    EXPECT_EQ(timer->periodMinutes, 5);
    ASSERT_TRUE(Feed(WithChecksum("$PVTQ,SetStartLine,51.900000,4.400000,51.901000,-4.401000")));
    EXPECT_DOUBLE_EQ(line->leftLatitude, 51.9);
    EXPECT_DOUBLE_EQ(line->leftLongitude, 4.4);
    EXPECT_DOUBLE_EQ(line->rightLatitude, 51.901);
    EXPECT_DOUBLE_EQ(line->rightLongitude, -4.401);

    // A start time or a line end that is no number, or a line end off the
    // globe, is no start and no line.
    const std::string noReadings[] = { "$PVTQ,SetStartTimer,NaN,5", "$PVTQ,SetStartTimer,1796474096,x",
        "$PVTQ,SetStartTimer,,5", "$PVTQ,SetStartLine,95.000000,4.400000,51.901000,-4.401000",
        "$PVTQ,SetStartLine,51.900000,4.400000,51.901000,-200.0", "$PVTQ,SetStartLine,51.9,NaN,51.901,-4.401",
        "$PVTQ,SetStartLine,51.9,4.4,51.901" };
    const int before = timer.received + line.received;
    for (const std::string& body : noReadings)
        Feed(WithChecksum(body));
    EXPECT_EQ(timer.received + line.received, before);
}

// A typed subscriber that can stop the publication.
template <typename Sentence> class Stopper final : public Listener<Sentence> {
public:
    void OnUpdate(Sentence&) override
    {
        // The flag belongs to the channel and not to the subscriber. It is set while the sentence
        // is being delivered, which is before the dispatcher decides on the raw relay.
        if (stop)
            Listener<Sentence>::Channel()->stop = true;
    }
    // Off at first, so the same class also serves as an ordinary subscriber.
    bool stop = false;
};

TEST(NMEADispatcherTest, RelayRules)
{
    CNoConnection connection;
    // This does not keep lines off the raw channel: the blocks below still expect them there.
    connection.StopRelaying();
    const std::string line = WithChecksum(kDepth);
    const std::string unknown = WithChecksum("$GPZDA,123456.00,05,12,2026,,");

    {
        SCOPED_TRACE("no typed subscriber: relayed raw, with its source");
        RawLines raw;
        // True although no one listens for the type, because the relay alone counts as handling
        // the line.
        EXPECT_TRUE(Feed(line, &connection));
        ASSERT_EQ(raw.lines.size(), 1u);
        EXPECT_EQ(raw.lines[0], line + "\r\n");
        EXPECT_EQ(raw.sources[0], &connection);
    }
    {
        SCOPED_TRACE("unregistered type: relayed raw");
        RawLines raw;
        EXPECT_TRUE(Feed(unknown, &connection));
        EXPECT_EQ(raw.lines, std::vector<std::string> { unknown + "\r\n" });
    }
    {
        SCOPED_TRACE("no source: never relayed");
        RawLines raw;
        // Without a connection there is no relay, and without a typed subscriber no publication,
        // so nothing took the line.
        EXPECT_FALSE(Feed(line));
        EXPECT_FALSE(Feed(unknown));
        EXPECT_TRUE(raw.lines.empty());
    }
    {
        SCOPED_TRACE("no source, typed subscriber: published, not relayed");
        RawLines raw;
        Stopper<CNMEA_Instruments::DPT> typed;
        EXPECT_TRUE(Feed(line));
        EXPECT_TRUE(raw.lines.empty());
    }
    {
        SCOPED_TRACE("stop flag keeps the line from the raw channel");
        RawLines raw;
        Stopper<CNMEA_Instruments::DPT> typed;
        typed.stop = true;
        // Still true with the raw list empty, since the typed subscriber got the sentence before
        // stopping it.
        EXPECT_TRUE(Feed(line, &connection));
        EXPECT_TRUE(raw.lines.empty());
        typed.stop = false;
        EXPECT_TRUE(Feed(line, &connection));
        EXPECT_EQ(raw.lines.size(), 1u);
    }
    {
        SCOPED_TRACE("a stop left by an earlier sentence does not hold back one that fails to parse");
        RawLines raw;
        Stopper<CNMEA_Instruments::MWV> typed;
        // Stays set for both feeds. The first sentence is published and stopped. The second has
        // status V and never reaches OnUpdate, so the flag left from the first must not count, and
        // the line goes out raw.
        typed.stop = true;
        EXPECT_TRUE(Feed(WithChecksum("$WIMWV,045,R,10,M,A"), &connection));
        EXPECT_TRUE(raw.lines.empty());
        const std::string invalid = WithChecksum("$WIMWV,045,R,10,M,V");
        EXPECT_TRUE(Feed(invalid, &connection));
        EXPECT_EQ(raw.lines, std::vector<std::string> { invalid + "\r\n" });
    }
    {
        SCOPED_TRACE("no raw channel: handled without relay");
        // The RawLines of the earlier blocks are gone, and with them the raw channel, so a
        // connection alone is not enough for true.
        EXPECT_FALSE(Feed(line, &connection));
        Stopper<CNMEA_Instruments::DPT> typed;
        EXPECT_TRUE(Feed(line, &connection));
    }
}

TEST(NMEADispatcherTest, InputFilterRejectsBeforeAnythingIsPublished)
{
    CNoConnection connection;
    // The two question marks stand for the talker, so depth sentences are rejected whichever
    // device sends them, while the HDG further down passes.
    AddNMEAFilter(connection.inputFilter, "Reject ??DPT");
    RawLines raw;
    LastSentence<CNMEA_Instruments::DPT> depth;
    EXPECT_FALSE(Feed(WithChecksum(kDepth), &connection));
    EXPECT_EQ(depth.received, 0);
    EXPECT_TRUE(raw.lines.empty());
    EXPECT_TRUE(Feed(WithChecksum("$HCHDG,123.4,2.0,W,3.5,E"), &connection));
    EXPECT_EQ(raw.lines.size(), 1u);
}

TEST(NMEADispatcherTest, LinesOf198CharactersOrMoreAreDroppedWhole)
{
    CNoConnection connection;
    RawLines raw;
    LastSentence<CNMEA_Instruments::XDR> xdr;
    auto lineOfLength = [](std::size_t length) {
        std::string body = "$YXXDR,C,20.5,C,";
        // Three characters are set aside for the asterisk and the two checksum digits. For 197 the
        // body starts with 16 characters, so 197 - 16 - 3 = 178 letters fill it up. A length below
        // 19 would make the unsigned subtraction wrap around.
        body += std::string(length - body.size() - 3, 'N');
        return WithChecksum(body);
    };
    const std::string longest = lineOfLength(197);
    ASSERT_EQ(longest.size(), 197u);
    EXPECT_TRUE(Feed(longest, &connection));
    ASSERT_EQ(raw.lines.size(), 1u);
    EXPECT_EQ(raw.lines[0], longest + "\r\n");
    EXPECT_EQ(xdr.received, 1);

    // These lines have a correct checksum, so their length is the sole reason to drop them. They
    // are not cut short and do not reach the raw channel either.
    for (std::size_t length : { 198u, 199u, 400u }) {
        EXPECT_FALSE(Feed(lineOfLength(length), &connection)) << length;
    }
    EXPECT_EQ(raw.lines.size(), 1u);
    EXPECT_EQ(xdr.received, 1);
}

TEST(NMEADispatcherTest, SendCompletesTheSentence)
{
    RawLines raw;
    CNMEA_Raw sentence;
    // The text needs only the body with its start character; sending adds the checksum and the
    // line end.
    std::strcpy(sentence.text, "$PVTQ,ACKALLALERTS");
    SendNMEASentence(sentence);
    ASSERT_EQ(raw.lines.size(), 1u);
    EXPECT_EQ(raw.lines[0], WithChecksum("$PVTQ,ACKALLALERTS") + "\r\n");
    // A null source marks a sentence as the program's own, as it came in through no connection.
    EXPECT_EQ(raw.sources[0], nullptr);

    CNMEA_Raw longest;
    // The longest body that can be sent: 194 characters, plus 3 for the checksum and 2 for the
    // line end, make 199.
    std::string text = "$ECRMB," + std::string(187, 'A');
    ASSERT_EQ(text.size(), 194u);
    std::strcpy(longest.text, text.c_str());
    SendNMEASentence(longest);
    ASSERT_EQ(raw.lines.size(), 2u);
    EXPECT_EQ(raw.lines[1].size(), 199u);
    EXPECT_EQ(raw.lines[1], WithChecksum(text) + "\r\n");

    CNMEA_Raw tooLong;
    // One character more, and the sentence is dropped instead of being sent cut short.
    std::strcpy(tooLong.text, (text + "A").c_str());
    SendNMEASentence(tooLong);
    EXPECT_EQ(raw.lines.size(), 2u);

    CNMEA_Raw unterminated;
    // Fills the buffer to its last byte without a terminating zero. Sending must notice this and
    // drop the text, not read on past the buffer.
    std::memset(unterminated.text, 'A', sizeof unterminated.text);
    SendNMEASentence(unterminated);
    EXPECT_EQ(raw.lines.size(), 2u);
}

TEST(NMEADispatcherTest, SentSentencesComeBackThroughTheDispatcher)
{
    RawLines raw;
    CNMEA_Raw sentence;
    std::strcpy(sentence.text, "$PVTQ,SetStartLine,51.900000,4.400000,51.901000,4.401000");
    SendNMEASentence(sentence);
    ASSERT_EQ(raw.lines.size(), 1u);
    LastSentence<NMEA_PVTQ::SetStartLine> line;
    // Fed without a connection, so the line is published but not relayed into raw a second time.
    EXPECT_TRUE(Feed(raw.lines[0]));
    EXPECT_DOUBLE_EQ(line->rightLongitude, 4.401);
}

TEST(NMEADispatcherTest, SentencesWrittenUnderACommaLocaleUseADecimalPoint)
{
    // A library may switch the process locale long after start-up.
    const ostrel::test::ProcessLocale german("de_DE.UTF-8");
    // Without this check a system that lacks the locale would run the test with a decimal point
    // anyway and pass for the wrong reason.
    ASSERT_TRUE(german.IsSet()) << "the de_DE.UTF-8 locale is missing: run scripts/install-deps.sh";
    RawLines raw;
    CNMEA_Raw sentence;
    // A German number format would write 51,9, and that comma would split one coordinate into two
    // fields.
    const std::string body = FormatString("$PVTQ,SetStartLine,%f,%f,%.4f,%.4f", 51.9, 4.4, 51.901, -4.401);
    ASSERT_LT(body.size(), sizeof sentence.text);
    std::strcpy(sentence.text, body.c_str());
    SendNMEASentence(sentence);
    ASSERT_EQ(raw.lines.size(), 1u);
    EXPECT_EQ(raw.lines[0], WithChecksum("$PVTQ,SetStartLine,51.900000,4.400000,51.9010,-4.4010") + "\r\n");

    LastSentence<NMEA_PVTQ::SetStartLine> line;
    // The locale is still in force here, so reading has to accept the decimal point too.
    EXPECT_TRUE(Feed(raw.lines[0]));
    ASSERT_NE(line.get(), nullptr);
    EXPECT_DOUBLE_EQ(line->leftLatitude, 51.9);
    EXPECT_DOUBLE_EQ(line->rightLongitude, -4.401);
}

// Runs an action inside OnUpdate. Water temperatures, which no feed of
// the program hears, so that the channel goes when the reactors go.
class Reactor final : public Listener<CNMEA_Instruments::MTW> {
public:
    void OnUpdate(CNMEA_Instruments::MTW& mtw) override
    {
        // Recorded before the action runs, because the action may destroy this object and its
        // members are out of reach afterwards.
        seen.push_back(mtw.temperature);
        // Runs a copy: an action that destroys the reactor also destroys the member function
        // object, which must not happen while it is being executed.
        if (const auto run = action)
            run();
    }
    std::function<void()> action;
    std::vector<double> seen;
};

TEST(NMEADispatcherTest, SubscribersMayFeedAndSendFromInsideOnUpdate)
{
    CNoConnection connection;
    RawLines raw;
    Reactor reactor;
    bool nested = false;
    reactor.action = [&] {
        // The inner Feed calls this same action again through OnUpdate; without the flag it would
        // feed itself without end.
        if (nested)
            return;
        nested = true;
        // A second sentence of the same type while the first is in use
        // takes a second pooled object.
        Feed(WithChecksum("$YXMTW,20.0,C"), &connection);
        CNMEA_Raw own;
        std::strcpy(own.text, "$PVTQ,ACKALLALERTS");
        SendNMEASentence(own);
    };
    EXPECT_TRUE(Feed(WithChecksum("$YXMTW,10.0,C"), &connection));
    // The inner sentence is delivered in full before the outer one goes on. The raw relay follows
    // typed delivery, so the 10.0 line, which came in first, is the last to go out.
    EXPECT_EQ(reactor.seen, (std::vector<double> { 10.0, 20.0 }));
    ASSERT_EQ(raw.lines.size(), 3u);
    EXPECT_EQ(raw.lines[0].substr(0, 13), "$YXMTW,20.0,C");
    EXPECT_EQ(raw.lines[1].substr(0, 18), "$PVTQ,ACKALLALERTS");
    EXPECT_EQ(raw.lines[2].substr(0, 13), "$YXMTW,10.0,C");
}

TEST(NMEADispatcherTest, PublicationSurvivesSubscribersLeaving)
{
    CNoConnection connection;
    connection.StopRelaying();
    auto raw = std::make_unique<RawLines>();
    auto second = std::make_unique<Reactor>();
    auto first = std::make_unique<Reactor>();
    // Removes another subscriber and the whole raw channel in the middle of a delivery. The
    // dispatcher must then neither call the departed reactor nor relay through a channel it looked
    // up earlier.
    first->action = [&] {
        second.reset();
        raw.reset();
    };
    EXPECT_TRUE(Feed(WithChecksum("$YXMTW,10.0,C"), &connection));
    EXPECT_EQ(second, nullptr);
    // The last typed subscriber removes itself.
    first->action = [&] { first.reset(); };
    // Here the reactor deletes itself inside its own OnUpdate, and its channel goes with it while
    // the publication is still under way.
    EXPECT_TRUE(Feed(WithChecksum("$YXMTW,10.1,C"), &connection));
    EXPECT_EQ(Listener<CNMEA_Instruments::MTW>::Channel(), nullptr);
    EXPECT_EQ(Listener<CNMEA_Raw>::Channel(), nullptr);
}

TEST(NMEADispatcherTest, ObjectsArePooledAndKeptWhileReferenced)
{
    LastSentence<CNMEA_Instruments::MTW> kept;
    ASSERT_TRUE(Feed(WithChecksum("$YXMTW,14.5,C")));
    // A bare pointer kept for comparing addresses; it does not hold the object, so it has no say
    // in when the object can be reused.
    const CNMEA_Instruments::MTW* first = kept.get();
    ASSERT_TRUE(Feed(WithChecksum("$YXMTW,15.5,C")));
    // The first object is still referenced, so a second one was made.
    EXPECT_NE(kept.get(), first);
    EXPECT_DOUBLE_EQ(kept->temperature, 15.5);
    const CNMEA_Instruments::MTW* second = kept.get();
    ASSERT_TRUE(Feed(WithChecksum("$YXMTW,16.5,C")));
    // The first went back to the pool when the second replaced it.
    EXPECT_EQ(kept.get(), first);
    // With nothing held, both objects are free and either may be taken next, so the check accepts
    // both but not a third.
    kept.Drop();
    ASSERT_TRUE(Feed(WithChecksum("$YXMTW,17.5,C")));
    EXPECT_TRUE(kept.get() == first || kept.get() == second);
    // An object from the pool must not keep an old source; this line was fed without a connection,
    // so there is none.
    EXPECT_EQ(kept->source, nullptr);
}

} // namespace
