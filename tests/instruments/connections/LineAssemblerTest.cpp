/*
 * Checks how CNMEALineAssembler cuts incoming bytes into lines, with the NMEA debug log as the
 * record of what came out. Text goes in through Assemble, which begins a call for each piece and
 * returns the logged lines, or through ReadFrom on an in-memory device. Two limits are tried: the
 * length of one line and the number of lines taken in one call. The text of an unfinished line
 * must last from one call to the next, while the line count must start again.
 */
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEALineAssembler.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

const std::string kHeading = WithChecksum("$SDHDG,229.8,,,1.3,E");

// A sentence of exactly `length` characters, checksum included.
std::string SentenceOfLength(std::size_t length)
{
    std::string body = "$YXXDR,C,20.5,C,";
    // The body so far has 16 characters and the checksum adds 3, so a length of 199 takes 180 N's.
    // A length below 19 would wrap the unsigned subtraction round to a huge count.
    body += std::string(length - body.size() - 3, 'N');
    return WithChecksum(body);
}

// Feeds the pieces, one call each, with the debug log open; returns the log.
std::vector<std::string> Assemble(const std::vector<std::string>& pieces, int lineLimit = 200)
{
    CNoConnection source;
    source.StopRelaying();
    CNMEALineAssembler assembler(source, lineLimit);
    CDataConnection::startDebug();
    for (const std::string& piece : pieces) {
        // Resets the line count but keeps an unfinished line, which the cases with a split
        // sentence rely on.
        assembler.BeginCall();
        EXPECT_EQ(assembler.Feed(piece.data(), piece.size()), piece.size());
    }
    CDataConnection::stopDebug({});
    return DebugLogLines();
}

TEST(LineAssembler, EveryLineEndGivesTheSameLinesAndABareCarriageReturnEndsNone)
{
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    };
    // A carriage return is dropped wherever it stands: after LF CR it falls at the start of the
    // next line and leaves no trace there, and a bare one joins the two sentences into one line.
    const Case cases[] = {
        { "CR LF", { kDepth + "\r\n" + kHeading + "\r\n" }, { kDepth, kHeading } },
        { "LF", { kDepth + "\n" + kHeading + "\n" }, { kDepth, kHeading } },
        { "LF CR", { kDepth + "\n\r" + kHeading + "\n\r" }, { kDepth, kHeading } },
        { "CR CR LF", { kDepth + "\r\r\n" + kHeading + "\r\r\n" }, { kDepth, kHeading } },
        { "empty lines skipped", { "\n\r\n" + kDepth + "\n\n\n" }, { kDepth } },
        { "bare CR", { kDepth + "\r" + kHeading + "\n" }, { kDepth + kHeading } },
        { "split in a sentence", { kDepth.substr(0, 5), kDepth.substr(5) + "\r", "\n" }, { kDepth } },
        { "incomplete line waits", { kDepth + "\r\n" + kHeading }, { kDepth } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Assemble(c.pieces), c.lines) << c.what;
}

TEST(LineAssembler, LinesOfMoreThan199CharactersAreCutAndTheirTailStartsTheNextLine)
{
    const std::string longest = SentenceOfLength(199);
    EXPECT_EQ(Assemble({ longest + "\r\n" }), std::vector<std::string> { longest });

    const std::string tooLong = SentenceOfLength(200);
    // The first 199 characters give way to the kOverlongLine entry, and the 200th, the last
    // checksum digit, becomes a line of its own. The parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ(Assemble({ tooLong + "\r\n" + kDepth + "\r\n" }),
        (std::vector<std::string> { CNMEALineAssembler::kOverlongLine, tooLong.substr(199), kDepth }));

    // Split over calls, the line is cut all the same.
    const std::string line250 = SentenceOfLength(250);
    const std::vector<std::string> log
        = Assemble({ line250.substr(0, 120), line250.substr(120) + "\r\n", kHeading + "\r\n" });
    // The cut falls after 120 characters of the first call and 79 of the second, which leaves a
    // tail of 51.
    EXPECT_EQ(log, (std::vector<std::string> { CNMEALineAssembler::kOverlongLine, line250.substr(199), kHeading }));
}

TEST(LineAssembler, AFloodGivesTheLimitOfLinesACallAndOneLogLine)
{
    std::string flood;
    for (int i = 0; i < 250; ++i)
        flood += kDepth + "\r\n";
    // With a limit of 200, 50 depth lines and the heading are left over. QBuffer reads this very
    // array, so it has to outlive the device.
    QByteArray bytes = QByteArray::fromStdString(flood + kHeading + "\r\n");
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));

    CNoConnection source;
    source.StopRelaying();
    LastSentence<CNMEA_Instruments::DPT> depths;
    LastSentence<CNMEA_Instruments::HDG> headings;
    CNMEALineAssembler assembler(source, 200);
    CDataConnection::startDebug();
    assembler.ReadFrom(device);
    CDataConnection::stopDebug({});

    EXPECT_EQ(depths.received, 200);
    EXPECT_EQ(headings.received, 0) << "the rest of the input is dropped";
    EXPECT_TRUE(device.atEnd());
    const std::vector<std::string> log = DebugLogLines();
    // 200 sentences and the single flood entry.
    EXPECT_EQ(log.size(), 201u);
    EXPECT_EQ(CountOf(log, CNMEALineAssembler::kFlood), 1);

    // The next call counts afresh.
    assembler.BeginCall();
    const std::string next = kHeading + "\r\n";
    EXPECT_EQ(assembler.Feed(next.data(), next.size()), next.size());
    EXPECT_EQ(headings.received, 1);
}

TEST(LineAssembler, ExactlyTheLimitDropsNothing)
{
    // Reaching the limit is no flood; it takes a line beyond it.
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += kDepth + "\r\n";
    QByteArray bytes = QByteArray::fromStdString(lines);
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    CNoConnection source;
    CNMEALineAssembler assembler(source, 100);
    CDataConnection::startDebug();
    assembler.ReadFrom(device);
    CDataConnection::stopDebug({});
    const std::vector<std::string> log = DebugLogLines();
    EXPECT_EQ(log.size(), 100u);
    EXPECT_EQ(CountOf(log, CNMEALineAssembler::kFlood), 0);
}

} // namespace
