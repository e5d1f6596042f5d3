/*
 * Exercises the choice, setup, opening and closing of data connections, the settings they store
 * and the debug log. The fixture puts handlers in place of the location source, the menu pop-up
 * and, where a test needs it, the file chooser, so no dialog or real receiver is involved. Tests
 * reach a connection in two ways: by setting the type and calling OpenConnection, or through the
 * chooser and onConnectionSelected, which report their outcome to a completion. The current
 * connection, the settings and the handlers are shared by the whole process, so each test has to
 * give them back.
 */
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/LocationServiceConnection.h"
#include "instruments/connections/NMEADebugLog.h"
#include "instruments/connections/NMEASimulation.h"
#include "instruments/connections/SerialConnection.h"
#include "instruments/connections/TCPIPConnection.h"
#include "instruments/connections/UDPConnection.h"
#include "shell/ActionSheetMenu.h"
#include "shell/FileChooser.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"

#include <QBuffer>
#include <QHostAddress>
#include <QNmeaPositionInfoSource>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// Every test starts from the settings file of its own home folder, with no
// location service on this machine and none of the shell's pop-ups.
class ConnectionManagement : public testing::Test {
protected:
    void SetUp() override
    {
        PersistantData::LoadAll("veltrope");
        // A factory that returns null is a machine without a position source. Tests that need the
        // location service to open install their own.
        SetLocationSourceFactory({ [](QObject*) -> QGeoPositionInfoSource* { return nullptr; }, nullptr });
        // The handler keeps the menu instead of showing it, so a test can read its entries,
        // activate one and run the close callback itself.
        SetMenuPopupHandler([this](std::unique_ptr<CActionSheetMenu> menu, VT_HWND) { shown = std::move(menu); });
    }

    void TearDown() override
    {
        // The current connection is static and would otherwise be met by the next test.
        CDataConnection::CloseConnection();
        // This handler captured the fixture, and the file chooser handlers may hold references to
        // locals of the test, so neither may stay installed once the test is over.
        SetMenuPopupHandler(nullptr);
        SetFileChooserHandler(nullptr);
        SetLocationSourceFactory({});
    }

    // The saved number of a key of the settings file; -1 when absent.
    static int Saved(const std::string& key)
    {
        // Loads the file afresh on each call, so it shows what has reached the disk and not what
        // the settings in memory hold.
        KeyValueFile file;
        file.Load(PersistantData::SettingsFilePath());
        return file.GetInt(key, -1);
    }

    // The entry of the shown menu with the text.
    CActionSheetItem* Entry(const std::string& text) const
    {
        // Only the direct children of the root are searched, and shown must hold a menu. The
        // result is null when no text matches, so callers must use the exact text.
        for (TreeViewNode* node : shown->root.children) {
            if (node->text == text)
                return static_cast<CActionSheetItem*>(node);
        }
        return nullptr;
    }

    // Null until a menu pops up. Tests reset it after the close callback, as the code that shows a
    // menu would let it go.
    std::unique_ptr<CActionSheetMenu> shown;
    QObject window;
};

// Answers every file request at once with the path.
void AnswerFileRequests(const std::string& path)
{
    // The path is captured by value because the handler outlives this call. The answer arrives
    // before the request returns, so a setup that asks for a file is finished when
    // onConnectionSelected comes back. An empty path stands for a cancelled request.
    SetFileChooserHandler([path](const FileRequest&, FileChosen done, FilesChosen) {
        done(path);
        return true;
    });
}

TEST_F(ConnectionManagement, TheTypesComeInChooserOrderAndEachMakesItsOwnClass)
{
    // The order matters as well as the pairs: the vectors are compared element by element, and the
    // chooser lists the types in the same order.
    const std::vector<std::pair<std::string, std::int32_t>> expected = { { "Serial", 83 }, { "Location Service", 71 },
        { "UDP/IP", 79 }, { "TCP/IP", 73 }, { "Simulation File", 74 }, { "None", 70 } };
    std::vector<std::pair<std::string, std::int32_t>> listed;
    for (const CDataConnection::CConnectionType& type : CDataConnection::Types()) {
        listed.emplace_back(type.name, type.id);
        const std::unique_ptr<CDataConnection> connection = CDataConnection::Create(type.id);
        ASSERT_NE(connection, nullptr) << type.name;
        EXPECT_EQ(connection->TypeIdentifier(), type.id);
        EXPECT_TRUE(connection->IsClosed());
    }
    EXPECT_EQ(listed, expected);
    // Ids without a type give null and no default; the fallback to the location service belongs to
    // OpenConnection.
    EXPECT_EQ(CDataConnection::Create(12), nullptr);
    EXPECT_EQ(CDataConnection::Create(0), nullptr);
}

TEST_F(ConnectionManagement, AnUnknownTypeFallsBackToTheLocationServiceAndStoresIt)
{
    StatusTexts status;
    // No type has the id 12, as the test above shows with Create(12).
    DataConnectionSettings().connectionType = 12;
    CDataConnection::OpenConnection();
    CDataConnection* connection = CDataConnection::Current();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->TypeIdentifier(), CDataConnection::kLocationService);
    // The replacement is already in the file although nothing here called SaveAll: 12 was asked
    // for and 71 is stored.
    EXPECT_EQ(Saved("CDataConnection:gps_connection_type"), 71);
    // Without a position source it stays current and closed, and opening
    // again leaves it so.
    EXPECT_TRUE(connection->IsClosed());
    // The status text may come only after OpenConnection has returned, so the test waits for it
    // before opening again.
    ASSERT_TRUE(WaitUntil([&] { return status.Shown("Unable to connect to position info source"); }));
    CDataConnection::OpenConnection();
    // The same pointer shows that the failed connection was kept and not replaced by a new one of
    // the same type.
    EXPECT_EQ(CDataConnection::Current(), connection);
    EXPECT_TRUE(connection->IsClosed());
}

TEST_F(ConnectionManagement, OpeningAgainKeepsTheOpenConnection)
{
    DataConnectionSettings().connectionType = CDataConnection::kNone;
    CDataConnection::OpenConnection();
    CDataConnection* connection = CDataConnection::Current();
    ASSERT_NE(connection, nullptr);
    // The None type counts as open after OpenConnection although it talks to no device, which is
    // why the second call leaves it alone.
    EXPECT_FALSE(connection->IsClosed());
    CDataConnection::OpenConnection();
    EXPECT_EQ(CDataConnection::Current(), connection);
    CDataConnection::CloseConnection();
    EXPECT_EQ(CDataConnection::Current(), nullptr);
}

// OpenConnection resumes a connection that is not closed: each type's Close
// must say it is.
TEST_F(ConnectionManagement, EveryTypeIsClosedAfterClose)
{
    const ConnectionSettingsKept kept;
    QTcpServer server;
    // Port 0 lets the system pick a free port, which the TCP case below reads back with
    // serverPort().
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    PseudoTerminalPair pair;
    const std::string recording = TestHome() + "/recording.txt";
    WriteFile(recording, WithChecksum("$SDDPT,5.3,0.4,") + "\r\n");
    // Replaces the fixture's null factory, with which the location service could not open. The
    // source reads an empty buffer, so it opens but never gives a position. The buffer is a child
    // of the source and the source of the given parent, so Qt deletes both.
    SetLocationSourceFactory({ [](QObject* parent) -> QGeoPositionInfoSource* {
                                  auto* source
                                      = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
                                  auto* device = new QBuffer(source);
                                  device->open(QIODevice::ReadOnly);
                                  source->setDevice(device);
                                  return source;
                              },
        nullptr });

    // Each type is paired with the settings it needs to open. A function is used so that the
    // settings are written just before the connection is made.
    const std::vector<std::pair<std::int32_t, std::function<void()>>> cases = {
        { CDataConnection::kNone, [] {} },
        { CDataConnection::kLocationService, [] {} },
        { CDataConnection::kSimulation, [&] { NMEASimulationSettings().filename = recording; } },
        { CDataConnection::kTCPIP,
            [&] {
                TCPIPSettings().ipAddress = "127.0.0.1";
                TCPIPSettings().port = server.serverPort();
            } },
        { CDataConnection::kUDP,
            [] {
                // The probe finds a free port and gives it up when the lambda ends, so that the
                // connection can bind it afterwards.
                QUdpSocket probe;
                ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
                UDPSettings().port = probe.localPort();
            } },
        { CDataConnection::kSerial, [&] { SerialSettings().device = pair.Device(); } },
    };
    // A type added to the chooser without a case here fails the test instead of going unchecked.
    ASSERT_EQ(cases.size(), CDataConnection::Types().size());
    for (const auto& [type, setUp] : cases) {
        SCOPED_TRACE(type);
        // Must run before Create and Open, since the connection takes its port, file or device
        // from the settings.
        setUp();
        const std::unique_ptr<CDataConnection> connection = CDataConnection::Create(type);
        ASSERT_TRUE(connection->Open()) << connection->StatusText();
        EXPECT_FALSE(connection->IsClosed());
        connection->Close();
        EXPECT_TRUE(connection->IsClosed());
    }
}

TEST_F(ConnectionManagement, OutputFiltersComeFromTheSettingsAndWithoutAnyNothingIsRelayed)
{
    DataConnectionSettings().connectionType = CDataConnection::kNone;
    CDataConnection::OpenConnection();
    EXPECT_TRUE(CDataConnection::Current()->outputFilter.empty());
    // The raw channel has no listener at all: with no filters the connection has nothing to relay
    // and does not stay subscribed.
    EXPECT_EQ(Listener<CNMEA_Raw>::Channel(), nullptr) << "a connection without filters left the raw channel";
    CDataConnection::CloseConnection();

    // Set while no connection is open, because the filters are taken over when one is opened; the
    // two texts give two filters.
    DataConnectionSettings().outputFilters = { "Accept ECRMB", "Reject GP" };
    CDataConnection::OpenConnection();
    EXPECT_EQ(CDataConnection::Current()->outputFilter.size(), 2u);
    EXPECT_NE(Listener<CNMEA_Raw>::Channel(), nullptr);
    CDataConnection::CloseConnection();

    // The chooser's connections get them too.
    Outcomes outcomes;
    // This path does not go through OpenConnection, so it has to fill in the filters on its own.
    CDataConnection::onConnectionSelected({ &window }, TypeOf(CDataConnection::kNone), outcomes.Completion());
    EXPECT_EQ(outcomes.results, std::vector<bool> { true });
    EXPECT_EQ(CDataConnection::Current()->outputFilter.size(), 2u);
}

TEST_F(ConnectionManagement, TheChooserListsTheTypesWithTheCurrentOneMarkedAndSwitchesToTheChosen)
{
    DataConnectionSettings().connectionType = CDataConnection::kNone;
    CDataConnection::OpenConnection();
    Outcomes outcomes;
    CDataConnection::SelectConnectionType({ &window }, outcomes.Completion());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title, "GPS Connection");
    std::vector<std::string> texts;
    for (const TreeViewNode* node : shown->root.children) {
        texts.push_back(node->text);
        // The title is also the first entry and is disabled, so that it reads as a heading. Only
        // None, the running type, is marked as current.
        EXPECT_EQ(node->appearance,
            node->text == "None" ? Appearance::kCurrent
                                 : (node->text == "GPS Connection" ? Appearance::kDisabled : Appearance::kPlain))
            << node->text;
    }
    EXPECT_EQ(texts,
        (std::vector<std::string> {
            "GPS Connection", "Serial", "Location Service", "UDP/IP", "TCP/IP", "Simulation File", "None" }));

    const std::string file = TestHome() + "/recording.txt";
    WriteFile(file, WithChecksum("$SDDPT,5.3,0.4,") + "\r\n");
    AnswerFileRequests(file);
    // The file request is answered inside this call, so the switch is complete before the menu
    // closes.
    Entry("Simulation File")->activate();
    // Closing after a choice must not report a second time; a false from here would show up as
    // another element in results.
    shown->RunCloseCallback();
    shown.reset();
    EXPECT_EQ(outcomes.results, std::vector<bool> { true }) << "once, with the outcome of the switch";
    ASSERT_NE(CDataConnection::Current(), nullptr);
    EXPECT_EQ(CDataConnection::Current()->TypeIdentifier(), CDataConnection::kSimulation);
    EXPECT_FALSE(CDataConnection::Current()->IsClosed());
    EXPECT_EQ(Saved("CDataConnection:gps_connection_type"), 74);
}

TEST_F(ConnectionManagement, TheChooserClosedWithoutAChoiceReportsFalseOnce)
{
    Outcomes closed;
    CDataConnection::SelectConnectionType({ &window }, closed.Completion());
    ASSERT_NE(shown, nullptr);
    shown->RunCloseCallback();
    shown.reset();
    EXPECT_EQ(closed.results, std::vector<bool> { false });

    // A menu nobody could show is closed without a choice too.
    SetMenuPopupHandler(nullptr);
    Outcomes dropped;
    CDataConnection::SelectConnectionType({ &window }, dropped.Completion());
    EXPECT_EQ(dropped.results, std::vector<bool> { false });
}

// A cancelled setup leaves the running connection and the stored type: the
// next start opens the same type again.
TEST_F(ConnectionManagement, ACancelledSetupLeavesTheRunningConnectionAndTheTypeForTheNextStart)
{
    // The type is put in the file and loaded from there, so the test begins like a start of the
    // program with a stored choice.
    WriteFile(PersistantData::SettingsFilePath(), "CDataConnection:gps_connection_type=70\n");
    PersistantData::LoadAll("veltrope");
    CDataConnection::OpenConnection();
    const CDataConnection* running = CDataConnection::Current();
    ASSERT_NE(running, nullptr);
    // An empty path is the user cancelling the file chooser, which makes the simulation setup
    // fail.
    AnswerFileRequests({});
    Outcomes outcomes;
    CDataConnection::onConnectionSelected({ &window }, TypeOf(CDataConnection::kSimulation), outcomes.Completion());
    EXPECT_EQ(outcomes.results, std::vector<bool> { false });
    // The same pointer, not merely the same type: the running connection was never closed and
    // reopened.
    EXPECT_EQ(CDataConnection::Current(), running);
    EXPECT_EQ(DataConnectionSettings().connectionType, CDataConnection::kNone);
    // Writes the settings in memory to the file. Had the cancelled setup left 74 there, this save
    // would have stored it and the next start would open a simulation.
    ASSERT_TRUE(PersistantData::SaveAll());
    EXPECT_EQ(Saved("CDataConnection:gps_connection_type"), CDataConnection::kNone);

    // The next start.
    CDataConnection::CloseConnection();
    PersistantData::LoadAll("veltrope");
    CDataConnection::OpenConnection();
    EXPECT_EQ(CDataConnection::Current()->TypeIdentifier(), CDataConnection::kNone);
}

TEST_F(ConnectionManagement, ReplacingAConnectionWhileItsSetupIsOpenRejectsTheSetup)
{
    // A setup dialog that stays open until answered or closed.
    std::vector<CDataConnection::Completion> open;
    int closedByDeletion = 0;
    // The handler keeps the completion unanswered, like a dialog still on screen, and returns the
    // function that closes the dialog when its connection goes away.
    CDataConnection::SetSetupDialogHandler(
        CDataConnection::kTCPIP, [&](VT_HWND, CDataConnection&, CDataConnection::Completion done) {
            open.push_back(done);
            // The completion is copied into the closer, since the parameter is gone by the time
            // the closer runs.
            return [&, done] {
                ++closedByDeletion;
                done(false);
            };
        });
    // A file chooser that answers later.
    FileChosen pendingFile;
    SetFileChooserHandler([&](const FileRequest&, FileChosen done, FilesChosen) {
        pendingFile = std::move(done);
        return true;
    });
    Outcomes tcp;
    CDataConnection::onConnectionSelected({ &window }, TypeOf(CDataConnection::kTCPIP), tcp.Completion());
    ASSERT_EQ(open.size(), 1u);
    // Nothing is reported while the dialog is open; neither success nor failure is known yet.
    EXPECT_TRUE(tcp.results.empty());
    Outcomes simulation;
    CDataConnection::onConnectionSelected({ &window }, TypeOf(CDataConnection::kSimulation), simulation.Completion());
    // Choosing another type deletes the waiting TCP connection, which runs the closer once, and
    // that reports false to the first caller.
    EXPECT_EQ(closedByDeletion, 1);
    EXPECT_EQ(tcp.results, std::vector<bool> { false });

    // The file comes after the simulation was replaced in turn.
    Outcomes none;
    CDataConnection::onConnectionSelected({ &window }, TypeOf(CDataConnection::kNone), none.Completion());
    ASSERT_TRUE(pendingFile);
    const std::string file = TestHome() + "/recording.txt";
    WriteFile(file, WithChecksum("$SDDPT,5.3,0.4,") + "\r\n");
    // The answer comes for a setup that has already been replaced. It must not bring the
    // simulation back or report again: simulation holds a single false, and None stays current.
    pendingFile(file);
    EXPECT_EQ(simulation.results, std::vector<bool> { false });
    EXPECT_EQ(none.results, std::vector<bool> { true });
    EXPECT_EQ(CDataConnection::Current()->TypeIdentifier(), CDataConnection::kNone);
    EXPECT_EQ(closedByDeletion, 1);
    // The handler refers to locals of this test and TearDown does not clear it, so it is removed
    // here.
    CDataConnection::SetSetupDialogHandler(CDataConnection::kTCPIP, nullptr);
}

TEST_F(ConnectionManagement, AnAcceptedSetupIsSavedAtOnceAndUsedFromTheNextOpen)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<CDataConnection> made = CDataConnection::Create(CDataConnection::kTCPIP);
    auto& tcp = static_cast<CTCPIPConnection&>(*made);
    tcp.ApplySetup("127.0.0.1", server.serverPort(), true, "");
    EXPECT_EQ(tcp.Host(), "127.0.0.1");
    // Read from the file without a SaveAll in between, which shows that ApplySetup itself writes
    // the settings.
    EXPECT_EQ(Saved("CTCPIPConnection:port"), server.serverPort());
    EXPECT_EQ(Saved("CTCPIPConnection:instant_acquisition"), 1);
    ASSERT_TRUE(tcp.Open());
    // The connection reaches the server only while events are processed, so the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));

    // The assignment destroys the TCP connection, so the reference tcp must not be used from here
    // on.
    made = CDataConnection::Create(CDataConnection::kUDP);
    static_cast<CUDPConnection&>(*made).ApplySetup(10111, "");
    EXPECT_EQ(static_cast<CUDPConnection&>(*made).Port(), 10111);
    EXPECT_EQ(Saved("CUDPConnection:port"), 10111);

    made = CDataConnection::Create(CDataConnection::kSerial);
    const std::string device = TestHome() + "/no-such-port";
    static_cast<CSerialConnection&>(*made).ApplySetup(device, 38400);
    EXPECT_EQ(Saved("CSerialConnection:baud"), 38400);
    // Compared in memory because Saved reads numbers only.
    EXPECT_EQ(SerialSettings().device, device);
    // The path names no device, so the accepted setup is stored although it cannot be opened; the
    // failure appears only on Open.
    EXPECT_FALSE(made->Open());
    EXPECT_EQ(made->StatusText(), "Open serial port " + device + ", Failed, errno: 1\n");
}

TEST_F(ConnectionManagement, TheDebugLogHoldsTheLinesAndIsOfferedForSavingWhenStopped)
{
    std::vector<FileRequest> requests;
    const std::string saved = TestHome() + "/debug.txt";
    SetFileChooserHandler([&](const FileRequest& request, FileChosen done, FilesChosen) {
        requests.push_back(request);
        done(saved);
        return true;
    });
    EXPECT_FALSE(CDataConnection::IsDebugging());
    CDataConnection::startDebug();
    EXPECT_TRUE(CDataConnection::IsDebugging());
    // One line ends in a carriage return and line feed and the next has no ending at all; in the
    // file each ends in a single line feed.
    CDataConnection::LogDebugLine("$SDDPT,5.3,0.4,*79\r\n");
    CDataConnection::LogDebugLine("Error: Data not NMEA format.");
    CDataConnection::stopDebug({ &window });
    EXPECT_FALSE(CDataConnection::IsDebugging());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].fileName, "nmea_debug.txt");
    EXPECT_EQ(requests[0].extension, "txt");
    EXPECT_EQ(requests[0].mimeType, "text/plain");
    EXPECT_EQ(ReadFile(saved), "$SDDPT,5.3,0.4,*79\nError: Data not NMEA format.\n");
    // Once it has been saved elsewhere, the log's own file is gone.
    EXPECT_FALSE(FileExists(CNMEADebugLog::Path()));

    // Started again, the log begins empty; a connection that goes closes it
    // without offering it.
    CDataConnection::startDebug();
    CDataConnection::LogDebugLine("$SDDPT,5.3,0.4,*79");
    {
        // This connection was neither opened nor made current; destroying it is enough to stop the
        // log.
        CNoConnection gone;
    }
    EXPECT_FALSE(CDataConnection::IsDebugging());
    // Only the line of the second run is there, and the file stays in place because nobody was
    // asked where to save it.
    EXPECT_EQ(ReadFile(CNMEADebugLog::Path()), "$SDDPT,5.3,0.4,*79\n");
    EXPECT_EQ(requests.size(), 1u);
}

} // namespace
