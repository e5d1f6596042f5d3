/*
 * Drives the setup dialogs of the TCP, UDP and serial connections in a real main window, and
 * checks what accepting, cancelling and bad input do to the settings, the settings file and the
 * running connection. Some tests go through onConnectionSelected, which ends with the chosen
 * connection saved and opened; others show a dialog directly on a connection they own, to look at
 * the dialog alone. Either way the result lands in an Outcomes list, whose length also shows a
 * repeated report. Settings and the current connection are shared by the whole process, so the
 * fixture puts them back. Dialogs are found by type, so one must be gone before the next opens.
 */
#include "app/dialogs/ConnectionSetupDialogs.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "instruments/connections/DataConnection.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"
#include "tests/support/HeldFileChooser.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// The screen size matches the resize in SetUp; the page is there only to give the dialogs an owner
// item.
constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// The main window with the setup dialogs installed as at start-up; the
// connection settings are as before at the end.
class ConnectionSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is built here and held by pointer, so that TearDown can choose the moment it
        // is destroyed.
        fixture = std::make_unique<MainWindowFixture>(kOnePage);
        ASSERT_TRUE(fixture->Resize(800, 600));
        InstallConnectionSetupDialogs();
    }
    void TearDown() override
    {
        // The order matters: closing the connection also closes a setup dialog still open on it,
        // so it comes first, while the window exists. The handlers follow, and the window goes
        // last.
        CDataConnection::CloseConnection();
        // The simulation is not in this list, as its setup is answered through a file chooser
        // rather than one of these dialogs.
        for (const std::int32_t type : { CDataConnection::kTCPIP, CDataConnection::kUDP, CDataConnection::kSerial })
            CDataConnection::SetSetupDialogHandler(type, nullptr);
        fixture.reset();
    }

    VT_HWND Window() const { return { fixture->model->CurrentPageItem(), 0.0, 0.0 }; }

    // Chooses the connection type as the chooser does; its setup dialog,
    // grown to its place, is returned.
    template <class T> T* Choose(std::int32_t type, Outcomes& outcomes)
    {
        // T must be the dialog class belonging to the type, or the lookup below finds nothing. The
        // completion reports into outcomes, which therefore has to live until the dialog has gone.
        CDataConnection::onConnectionSelected(Window(), TypeOf(type), outcomes.Completion());
        T* dialog = fixture->window->findChild<T*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(WaitOpen(dialog));
        }
        return dialog;
    }

    // The setup dialog of a TCP or UDP connection, as its setup shows it,
    // grown to its place; null when it did not open.
    CNetworkSetupDialog* ShowNetworkSetup(CDataConnection& connection, Outcomes& outcomes)
    {
        // The two dialogs share a base class, so a test can treat them alike once the connection's
        // real type has picked the right one. Any other connection type opens nothing and gives
        // null. The caller keeps ownership of the connection and must hold it while the dialog is
        // up.
        CNetworkSetupDialog* dialog = nullptr;
        if (auto* tcp = dynamic_cast<CTCPIPConnection*>(&connection)) {
            CDlg_tcp_setup::show_dialog(Window(), *tcp, outcomes.Completion());
            dialog = fixture->window->findChild<CDlg_tcp_setup*>();
        } else if (auto* udp = dynamic_cast<CUDPConnection*>(&connection)) {
            CDlg_udp_setup::show_dialog(Window(), *udp, outcomes.Completion());
            dialog = fixture->window->findChild<CDlg_udp_setup*>();
        }
        return dialog && WaitOpen(dialog) ? dialog : nullptr;
    }

    static QQuickItem* Part(QQuickItem* dialog, const char* name)
    {
        auto* item = dialog->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    static void Type(QQuickItem* dialog, const char* field, const QString& text)
    {
        Part(dialog, field)->setProperty("text", text);
    }
    // The frame's flag alone would not prove that the user sees the button: isVisible is also
    // false when a parent item is hidden, so both are asked.
    static bool AcceptShown(QQuickItem* dialog)
    {
        return FrameOf(dialog)->property("showAcceptButton").toBool() && Part(dialog, "dlgAcceptButton")->isVisible();
    }
    // Closes through the frame, as its buttons do (0 accepts, else rejects).
    static void Close(QQuickItem* dialog, int code)
    {
        // The guarded pointer is made before the call, since the dialog may be deleted once it
        // closes. Calling the frame's method by name also works while the accept button is hidden,
        // and the tests use that to force an accept on bad input.
        QPointer<QQuickItem> closing(dialog);
        QMetaObject::invokeMethod(FrameOf(dialog), code == 0 ? "accept" : "reject");
        EXPECT_TRUE(WaitGone(closing));
    }

    // Reads the file from disk on each call, so the checks see what was really written and not the
    // settings in memory.
    static KeyValueFile SavedSettings()
    {
        KeyValueFile file;
        file.Load(PersistantData::SettingsFilePath());
        return file;
    }

    // Declared before the window, so it is constructed first and destroyed last: the settings are
    // put back only after everything that could still change them has gone.
    const ConnectionSettingsKept kept;
    std::unique_ptr<MainWindowFixture> fixture;
};

TEST_F(ConnectionSetup, AnAcceptedTcpSetupIsSavedOpenedAndUsedAtTheNextStart)
{
    // The usual port of NMEA servers, unless another program holds it.
    QTcpServer server;
    // Port 0 lets the system pick a free port when the usual one is taken. From here on the test
    // uses the port the server reports, so it works with either.
    if (!server.listen(QHostAddress::LocalHost, 10110)) {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    const QString port = QString::number(server.serverPort());

    Outcomes outcomes;
    CDlg_tcp_setup* dialog = Choose<CDlg_tcp_setup>(CDataConnection::kTCPIP, outcomes);
    ASSERT_NE(dialog, nullptr);
    // Both fields must start from the current settings; this is checked before the test overwrites
    // them.
    EXPECT_EQ(
        Part(dialog, "hostField")->property("text").toString(), QString::fromStdString(TCPIPSettings().ipAddress));
    EXPECT_EQ(Part(dialog, "portField")->property("text").toString(), QString::number(TCPIPSettings().port));
    Type(dialog, "hostField", QStringLiteral("127.0.0.1"));
    Type(dialog, "portField", port);
    Close(dialog, 0);
    EXPECT_EQ(outcomes.results, std::vector<bool> { true });
    // A pending connection on the server proves that accepting really opened the connection, to
    // the address just typed.
    EXPECT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
    // The first connection has to be taken off the server's queue. Left there, it would satisfy
    // the wait at the end of the test even if nothing connected after the reload.
    delete server.nextPendingConnection();

    const KeyValueFile saved = SavedSettings();
    EXPECT_EQ(saved.GetString("CTCPIPConnection:ip_address"), "127.0.0.1");
    // The fallback of -1 is no valid port or type, so a key missing from the file fails the
    // comparison.
    EXPECT_EQ(saved.GetInt("CTCPIPConnection:port", -1), server.serverPort());
    EXPECT_EQ(saved.GetInt("CDataConnection:gps_connection_type", -1), CDataConnection::kTCPIP);

    // The next start.
    CDataConnection::CloseConnection();
    // Clears the address from memory, so that the second connection can only have got it from the
    // file.
    TCPIPSettings() = {};
    PersistantData::LoadAll("veltrope");
    CDataConnection::OpenConnection();
    EXPECT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
}

// Cancel anywhere in the setup of another connection leaves the running
// one (here the simulation replaying a recording) and the stored type as
// they were.
TEST_F(ConnectionSetup, CancelInAnySetupKeepsTheRunningConnectionAndItsSettings)
{
    const std::int32_t keptType = DataConnectionSettings().connectionType;
    // The file holds nothing but the connection type, and loading it sets the type as a start
    // would. The assertion below confirms that 74 is read as the simulation.
    WriteFile(PersistantData::SettingsFilePath(), "CDataConnection:gps_connection_type=74\n");
    PersistantData::LoadAll("veltrope");
    ASSERT_EQ(DataConnectionSettings().connectionType, CDataConnection::kSimulation);
    NMEASimulationSettings().filename = OSTREL_TEST_DATA_DIR "/nmea/ijsselmeer-sailing.log";
    CDataConnection::OpenConnection();
    // The pointer is kept to compare identities later: a connection that was closed and replaced
    // by an equal one would not pass.
    CDataConnection* running = CDataConnection::Current();
    ASSERT_NE(running, nullptr);
    ASSERT_FALSE(running->IsClosed());

    // Has to exist before the simulation case asks for a file. It holds the request until the test
    // answers, and an empty choice stands for cancel.
    HeldFileChooser chooser;
    struct Case {
        std::int32_t type;
        std::function<void()> cancel;
    };
    // Searching for the common base class lets one function serve all three dialogs. An assertion
    // failing in here leaves only this function, and the checks in the loop still run.
    const auto cancelDialog = [this] {
        auto* dialog = fixture->window->findChild<CVTDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitOpen(dialog));
        Close(dialog, 1);
    };
    const Case cases[] = {
        { CDataConnection::kTCPIP, cancelDialog },
        { CDataConnection::kUDP, cancelDialog },
        { CDataConnection::kSerial, cancelDialog },
        { CDataConnection::kSimulation, [&chooser] { chooser.Choose({}); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Outcomes outcomes;
        // The kSimulation case chooses the type that is already running, which must not restart
        // the replay when its file chooser is cancelled.
        CDataConnection::onConnectionSelected(Window(), TypeOf(c.type), outcomes.Completion());
        c.cancel();
        EXPECT_EQ(outcomes.results, std::vector<bool> { false });
        EXPECT_EQ(CDataConnection::Current(), running);
        EXPECT_FALSE(running->IsClosed());
        EXPECT_EQ(DataConnectionSettings().connectionType, CDataConnection::kSimulation);
        // Saving in every round writes the settings as they are in memory, so a type changed by a
        // cancelled setup would show up in the file as well.
        PersistantData::SaveAll();
        EXPECT_EQ(SavedSettings().GetInt("CDataConnection:gps_connection_type", -1), CDataConnection::kSimulation);
    }
    DataConnectionSettings().connectionType = keptType;
}

// A port is a whole number from 1 to 65535, and TCP needs a host: without
// them accept is hidden, Return does not accept, and an accept all the same
// applies nothing.
TEST_F(ConnectionSetup, TcpAndUdpAcceptOnlyAPortAndTcpAHost)
{
    struct Case {
        std::int32_t type;
        const char* host;
        const char* port;
        bool acceptable;
    };
    // The accepted ports 1 and 65535 are the two ends of the range, and 0 lies just below it.
    // 70000 would wrap to 4464 in 16 bits, and reading only the leading digits of 10110x would
    // give 10110, so neither may slip through as a valid port. A host of one space counts as none.
    // UDP has no host field, hence the null.
    const Case cases[] = {
        { CDataConnection::kTCPIP, "127.0.0.1", "0", false },
        { CDataConnection::kTCPIP, "127.0.0.1", "70000", false },
        { CDataConnection::kTCPIP, "127.0.0.1", "-5", false },
        { CDataConnection::kTCPIP, "127.0.0.1", "10110x", false },
        { CDataConnection::kTCPIP, "127.0.0.1", "", false },
        { CDataConnection::kTCPIP, " ", "10110", false },
        { CDataConnection::kTCPIP, "127.0.0.1", "65535", true },
        { CDataConnection::kTCPIP, "localhost", "1", true },
        { CDataConnection::kUDP, nullptr, "0", false },
        { CDataConnection::kUDP, nullptr, "70000", false },
        { CDataConnection::kUDP, nullptr, "65535", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host ? c.host : "UDP") + " port " + c.port);
        // Declared before the dialog is shown and destroyed at the end of the round, by which time
        // the dialog has been awaited gone.
        const std::unique_ptr<CDataConnection> connection = CDataConnection::Create(c.type);
        Outcomes outcomes;
        CNetworkSetupDialog* dialog = ShowNetworkSetup(*connection, outcomes);
        ASSERT_NE(dialog, nullptr);
        if (c.host)
            Type(dialog, "hostField", QString::fromLatin1(c.host));
        Type(dialog, "portField", QString::fromLatin1(c.port));
        EXPECT_EQ(AcceptShown(dialog), c.acceptable);

        // These are copies, because the accessors give access to the live settings, which an
        // accept changes in place.
        const CTCPIPSettings tcpBefore = TCPIPSettings();
        const CUDPSettings udpBefore = UDPSettings();
        Part(dialog, "portField")->forceActiveFocus();
        // On a loaded machine the collapse may end, and the dialog go,
        // while Return is still being sent.
        const QPointer<CNetworkSetupDialog> shown(dialog);
        QTest::keyClick(fixture->window, Qt::Key_Return);
        // A dialog already deleted counts as closing too; asking it directly would use a null
        // pointer.
        const bool closing = !shown || shown->IsClosing();
        EXPECT_EQ(closing, c.acceptable);
        // With good input Return has already accepted, so only the end of the collapse is awaited.
        // With bad input the dialog is still open, and accept is forced past the hidden button.
        // That must close it too, but with the result false and the settings untouched.
        if (closing)
            EXPECT_TRUE(WaitGone(QPointer<QQuickItem>(shown.data())));
        else
            Close(dialog, 0);
        EXPECT_EQ(outcomes.results, std::vector<bool> { c.acceptable });
        if (c.acceptable) {
            // Only reached for acceptable cases, whose port text is a plain number, so the
            // conversion cannot throw.
            const int port = std::stoi(c.port);
            EXPECT_EQ(c.type == CDataConnection::kTCPIP ? TCPIPSettings().port : UDPSettings().port, port);
        } else {
            EXPECT_EQ(TCPIPSettings().port, tcpBefore.port);
            EXPECT_EQ(TCPIPSettings().ipAddress, tcpBefore.ipAddress);
            EXPECT_EQ(UDPSettings().port, udpBefore.port);
        }
    }
}

// The platform names no network here: the line says nothing and is hidden,
// and it shows once there is a name.
TEST_F(ConnectionSetup, TheCurrentNetworkLineShowsOnlyWithANetworkName)
{
    for (const std::int32_t type : { CDataConnection::kTCPIP, CDataConnection::kUDP }) {
        SCOPED_TRACE(type);
        const std::unique_ptr<CDataConnection> connection = CDataConnection::Create(type);
        Outcomes outcomes;
        CNetworkSetupDialog* dialog = ShowNetworkSetup(*connection, outcomes);
        ASSERT_NE(dialog, nullptr);
        QQuickItem* row = Part(dialog, "networkRow");
        EXPECT_FALSE(row->isVisible());
        // The name is set from the test to stand in for a network. The row has to react while the
        // dialog is already open, not only when it is built.
        dialog->setNetworkName(QStringLiteral("Marina"));
        EXPECT_TRUE(row->isVisible());
        EXPECT_EQ(Part(dialog, "networkName")->property("text").toString(), QStringLiteral("Marina"));
        Close(dialog, 1);
    }
}

// A pseudo-terminal is no port the platform lists: it is offered as the
// configured device. Never configured, the rate shows as 9600, the rate
// the port opens at.
TEST_F(ConnectionSetup, TheConfiguredPortIsListedAndSelectedAndTheChosenRateSaved)
{
    PseudoTerminalPair pair;
    // A rate of 0 means never configured; the box must then show 9600 instead of leaving the
    // choice empty.
    SerialSettings() = { pair.Device(), 0 };
    Outcomes outcomes;
    CDlg_serial_setup* dialog = Choose<CDlg_serial_setup>(CDataConnection::kSerial, outcomes);
    ASSERT_NE(dialog, nullptr);
    // The place in the list depends on the ports the machine has, so it is looked up and then
    // compared with the selection.
    const int listed = dialog->dataList().indexOf(QString::fromStdString(pair.Device()));
    ASSERT_GE(listed, 0);
    EXPECT_EQ(dialog->portSelection(), listed);
    QQuickItem* portBox = Part(dialog, "portBox");
    QQuickItem* baudBox = Part(dialog, "baudBox");
    EXPECT_EQ(portBox->property("currentText").toString(), QString::fromStdString(pair.Device()));
    EXPECT_EQ(baudBox->property("currentText").toString(), QStringLiteral("9600"));

    // The rate is chosen by its place in the list. The text is checked right after, so a changed
    // list fails here and not at the saved number.
    baudBox->setProperty("currentIndex", 4);
    EXPECT_EQ(baudBox->property("currentText").toString(), QStringLiteral("38400"));
    Close(dialog, 0);
    EXPECT_EQ(outcomes.results, std::vector<bool> { true });
    const KeyValueFile saved = SavedSettings();
    EXPECT_EQ(saved.GetString("CSerialConnection:device"), pair.Device());
    EXPECT_EQ(saved.GetInt("CSerialConnection:baud", -1), 38400);
    // Accepting has to open the port as well as save it; the pseudo-terminal lets that work
    // without any serial hardware.
    ASSERT_NE(CDataConnection::Current(), nullptr);
    EXPECT_FALSE(CDataConnection::Current()->IsClosed());
}

TEST_F(ConnectionSetup, ASerialSetupAcceptedWithoutAPortAppliesNothing)
{
    // With no device configured nothing may be preselected, even if the machine lists ports. Both
    // the dialog and its box therefore have to stand at -1.
    SerialSettings() = {};
    const std::unique_ptr<CDataConnection> connection = CDataConnection::Create(CDataConnection::kSerial);
    Outcomes outcomes;
    CDlg_serial_setup::show_dialog(Window(), static_cast<CSerialConnection&>(*connection), outcomes.Completion());
    auto* dialog = fixture->window->findChild<CDlg_serial_setup*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitOpen(dialog));
    EXPECT_EQ(dialog->portSelection(), -1);
    EXPECT_EQ(Part(dialog, "portBox")->property("currentIndex").toInt(), -1);
    // Accepts through the frame with no port selected. The dialog still closes, but it has to
    // report false.
    Close(dialog, 0);
    EXPECT_EQ(outcomes.results, std::vector<bool> { false });
    EXPECT_EQ(SerialSettings().device, "");
    // The fallback text tells a key that was never written from one written with an empty device.
    EXPECT_EQ(SavedSettings().GetStringOr("CSerialConnection:device", "absent"), "absent");
}

// The connection goes while its dialog is open (replaced, or at exit): the
// dialog closes rejected, the choice reports false once, and nothing is
// applied to the connection that is gone.
TEST_F(ConnectionSetup, ClosingTheConnectionUnderItsDialogReportsFalseOnce)
{
    const std::int32_t types[] = { CDataConnection::kTCPIP, CDataConnection::kUDP, CDataConnection::kSerial };
    for (const std::int32_t type : types) {
        SCOPED_TRACE(type);
        Outcomes outcomes;
        CDataConnection::onConnectionSelected(Window(), TypeOf(type), outcomes.Completion());
        // A guarded pointer, because closing the connection starts the collapse and the dialog is
        // deleted some time after.
        QPointer<CVTDialog> dialog = fixture->window->findChild<CVTDialog*>();
        ASSERT_FALSE(dialog.isNull());
        ASSERT_TRUE(WaitOpen(dialog));
        // The rejection has to happen within this call: the result is checked at once, without
        // waiting for events, while the dialog is still collapsing.
        CDataConnection::CloseConnection();
        EXPECT_EQ(outcomes.results, std::vector<bool> { false });
        EXPECT_TRUE(dialog->IsClosing());
        // An accept during the collapse counts for nothing.
        QMetaObject::invokeMethod(FrameOf(dialog), "accept");
        EXPECT_TRUE(WaitGone(QPointer<QQuickItem>(dialog.data())));
        // Checked a second time after the dialog has gone: the late accept must neither add a
        // result nor turn the false into true.
        EXPECT_EQ(outcomes.results, std::vector<bool> { false });
    }
}

} // namespace
