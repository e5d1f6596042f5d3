/*
 * Tests the serial connection on one end of a pseudo-terminal pair, while the test plays the
 * device on the other end. The connection is driven by calling OnHeartbeat directly, mostly
 * through TickUntil, which lets events run between the ticks. One tick delivers at most 100 lines,
 * so the tests either feed the data in small portions or count on that limit. Killing and
 * restarting the pair stands for a port that is lost and comes back.
 */
#include "instruments/connections/SerialConnection.h"
#include "instruments/connections/NMEALineAssembler.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// A serial connection on the pair's device, opened as the program does.
std::unique_ptr<CSerialConnection> OpenedSerial(const PseudoTerminalPair& pair)
{
    // The settings must name the device before Open is called.
    SerialSettings().device = pair.Device();
    SerialSettings().baud = 4800;
    std::unique_ptr<CDataConnection> made = CDataConnection::Create(CDataConnection::kSerial);
    // Ownership moves from the base pointer to one of the derived type, which the tests need for
    // calls such as IsPortOpen. The cast relies on kSerial making a CSerialConnection.
    std::unique_ptr<CSerialConnection> connection(static_cast<CSerialConnection*>(made.release()));
    EXPECT_TRUE(connection->Open()) << connection->StatusText();
    return connection;
}

// Heartbeat ticks, faster than the program's, with the events between
// them, until the condition holds or the time is up.
bool TickUntil(CSerialConnection& connection, const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        // The tick comes before the check, so the condition already sees what this tick has read.
        connection.OnHeartbeat();
        return condition();
    });
}

TEST(SerialConnection, TheRecordingSplitAnywhereGivesWhatTheDispatcherGivesLineByLine)
{
    const std::vector<std::string> lines = RecordingLines();
    const std::vector<std::string> expected = RawLinesFed(lines);
    PseudoTerminalPair pair;
    RawLines raw;
    const std::unique_ptr<CSerialConnection> connection = OpenedSerial(pair);
    // Each piece is read before the next, as a talker at 4800 baud would
    // be: a tick takes 100 lines at the most.
    std::size_t ended = 0;
    for (const std::string& piece : RandomPieces(RecordingText(lines), 600)) {
        ASSERT_TRUE(pair.Write(piece));
        // Counts the lines finished so far. A piece that stops in the middle of a line adds
        // nothing for its tail, which counts with the piece that brings the line end; a piece
        // without any line end is met after a single tick.
        ended += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        ASSERT_TRUE(TickUntil(*connection, [&] { return raw.lines.size() >= ended; }));
    }
    EXPECT_EQ(raw.lines, expected);
}

TEST(SerialConnection, AFloodGives100LinesATickAndOneLogLine)
{
    PseudoTerminalPair pair;
    RawLines raw;
    const std::unique_ptr<CSerialConnection> connection = OpenedSerial(pair);
    std::string flood;
    // 150 lines against the 100 of one tick, so 50 are left over.
    for (int i = 0; i < 150; ++i)
        flood += kDepth + "\r\n";
    CDataConnection::startDebug();
    ASSERT_TRUE(pair.Write(flood));
    // Everything in the port's buffer before the tick reads it.
    ASSERT_TRUE(pair.WaitUnreadAtDevice(flood.size()));
    QCoreApplication::processEvents();
    connection->OnHeartbeat();
    EXPECT_EQ(raw.lines.size(), 100u);
    // Five more ticks with nothing new written: had the 50 lines been kept, they would show up
    // here.
    for (int tick = 0; tick < 5; ++tick) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
        connection->OnHeartbeat();
    }
    EXPECT_EQ(raw.lines.size(), 100u) << "the rest of that read is gone";
    CDataConnection::stopDebug({});
    EXPECT_EQ(CountOf(DebugLogLines(), CNMEALineAssembler::kFlood), 1);
}

TEST(SerialConnection, WritesWhatItIsGivenToThePort)
{
    PseudoTerminalPair pair;
    const std::unique_ptr<CSerialConnection> connection = OpenedSerial(pair);
    EXPECT_TRUE(connection->Write((kDepth + "\r\n").c_str()));
    std::string received;
    // The comparison is for the exact text, so an added, lost or translated byte, for example in
    // CR LF, keeps the condition false until the time is up.
    EXPECT_TRUE(TickUntil(*connection, [&] {
        received += pair.ReadAvailable();
        return received == kDepth + "\r\n";
    }));
}

TEST(SerialConnection, ALostPortIsClosedAtOnceSaidAndOpenedAgainWhenItIsBack)
{
    StatusTexts status;
    PseudoTerminalPair pair;
    RawLines raw;
    const std::unique_ptr<CSerialConnection> connection = OpenedSerial(pair);
    ASSERT_TRUE(pair.Write(kDepth + "\r\n"));
    ASSERT_TRUE(TickUntil(*connection, [&] { return raw.lines.size() == 1; }));

    pair.Kill();
    // Only the start of the message is compared, because the reason after the colon comes from the
    // system.
    const std::string lost = "Serial port " + pair.Device() + " closed: ";
    ASSERT_TRUE(TickUntil(*connection, [&] { return !status.Starting(lost).empty(); }));
    // Two separate states: the port is shut, while the connection itself still counts as open and
    // can take the port up again.
    EXPECT_FALSE(connection->IsPortOpen());
    EXPECT_FALSE(connection->IsClosed()) << "the connection stays, waiting for its port";

    // A failing port left open would keep the event loop busy.
    const std::clock_t cpuBefore = std::clock();
    QEventLoop idle;
    QTimer::singleShot(500, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuSeconds, 0.25);
    // The loss was reported before the idle wait, and neither the earlier ticks nor the wait may
    // repeat it.
    EXPECT_EQ(std::count_if(status.texts.begin(), status.texts.end(),
                  [&](const std::string& text) { return text.rfind(lost, 0) == 0; }),
        1);

    // The pair comes back under the device name the settings still hold, and no one calls Open
    // again.
    pair.Start();
    const std::string back = "Serial port " + pair.Device() + " open again";
    ASSERT_TRUE(TickUntil(*connection, [&] { return status.Shown(back); }));
    ASSERT_TRUE(pair.Write(kDepth + "\r\n"));
    // The second line proves that the reopened port is read, not merely reported as open.
    EXPECT_TRUE(TickUntil(*connection, [&] { return raw.lines.size() == 2; }));
}

TEST(SerialConnection, APortThatCannotBeOpenedFailsTheOpenAndSaysWhy)
{
    SerialSettings().device = TestHome() + "/no-such-port";
    // Made without OpenedSerial, which expects the open to succeed.
    const std::unique_ptr<CDataConnection> connection = CDataConnection::Create(CDataConnection::kSerial);
    EXPECT_FALSE(connection->Open());
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_EQ(connection->StatusText(), "Open serial port " + TestHome() + "/no-such-port, Failed, errno: 1\n");
}

TEST(SerialConnection, TheChoicesListTheConfiguredDeviceAndNeverTheConsole)
{
    PseudoTerminalPair pair;
    // The configured device is expected at the end of the list, with its path as its text.
    const std::vector<SerialPortChoice> choices = SerialPortChoices(pair.Device());
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices.back().device, pair.Device());
    EXPECT_EQ(choices.back().text, pair.Device());
    for (const SerialPortChoice& choice : choices)
        EXPECT_NE(choice.device, "/dev/tty0");
    // Without a configured device the list is exactly one shorter, so the device was added once
    // and replaced no other entry.
    const auto listed = SerialPortChoices({});
    EXPECT_EQ(listed.size(), choices.size() - 1);
}

} // namespace
