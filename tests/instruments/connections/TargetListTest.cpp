// The AIS target list of an instrument server, which the TCP connection
// fetches from port 39151 when it connects to port 39150: these tests take
// both fixed ports on 127.0.0.1, one case at a time.

#include "core/files/FileUtils.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/TCPIPConnection.h"
#include "instruments/targets/AISTargetManager.h"
#include "platform/Folders.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// Nine entries, of which the first five are taken: four beacons with MMSIs from 970 to 974, and a
// vessel whose lower-case element shows that the case of the tag does not matter. The vessel's
// name is escaped twice, so one pass of XML decoding still leaves an entity, and a second must
// turn it into the plain & of the expected description. The other four are refused for ten digits,
// a negative number, zero and a different element.
const char* const kTargetList = R"(<?xml version="1.0" encoding="utf-8"?>
<Watchmate version="1.0" priority="0">
<Target><MMSI>972000001</MMSI><Name>MOB ONE</Name></Target>
<Target><MMSI>970000002</MMSI></Target>
<Target><MMSI>974000003</MMSI></Target>
<Target><MMSI>973000004</MMSI></Target>
<target><MMSI>244000001</MMSI><Name>SEA &amp;amp; SKY</Name><VesselTypeString>Sailing</VesselTypeString>
<CallSign>PD1234</CallSign></target>
<Target><MMSI>1244000001</MMSI><Name>TEN DIGITS</Name></Target>
<Target><MMSI>-5</MMSI><Name>NEGATIVE</Name></Target>
<Target><MMSI>0</MMSI><Name>ZERO</Name></Target>
<Other><MMSI>244000002</MMSI></Other>
</Watchmate>
)";

TEST(TargetList, EveryTargetWithAnMMSIBecomesAnInstantTargetWithItsDescription)
{
    const std::string path = TestHome() + "/targets.xml";
    WriteFile(path, kTargetList);
    ASSERT_TRUE(AISTargets().ReadWatchmateXml(path));

    struct Case {
        std::uint32_t mmsi;
        std::string description;
        bool beacon;
    };
    // The MMSI's first three digits choose the beacon's text; 973 is coloured as a beacon but has
    // none. The name of 972000001 stays out of its description and is checked separately below.
    const Case cases[] = {
        { 972000001, "Man Overboard", true },
        { 970000002, "Search and Rescue Transponder", true },
        { 974000003, "EPIRB", true },
        { 973000004, "", true },
        { 244000001, "\"SEA & SKY\" Type:Sailing Callsign:PD1234, MMSI:244000001", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mmsi);
        // Find gives null for an MMSI that was not taken, so the assertion has to end the test
        // before the pointer is read.
        const CAISTarget* target = AISTargets().Find(c.mmsi);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->description, c.description);
        if (c.beacon) {
            EXPECT_EQ(target->colour, QColor(255, 0, 0));
        }
        EXPECT_EQ(target->targetClass, CAISTarget::kInstant);
        EXPECT_FALSE(target->HasPosition());
    }
    EXPECT_EQ(AISTargets().Find(972000001)->name, "MOB ONE");
    // Five of the nine entries; the exact count also needs a manager that holds no targets when
    // the test starts.
    EXPECT_EQ(AISTargets().Targets().size(), std::size(cases)) << "no other MMSI is taken";

    // The target itself would do, but the root element is not Watchmate, so the whole file is
    // refused.
    WriteFile(path, "<Targets><Target><MMSI>244000003</MMSI></Target></Targets>");
    EXPECT_FALSE(AISTargets().ReadWatchmateXml(path));
    EXPECT_FALSE(AISTargets().ReadWatchmateXml(TestHome() + "/missing.xml"));
}

// The target lists downloaded into the temporary folder.
std::vector<std::string> TemporaryTargetLists()
{
    std::vector<std::string> names;
    ListFiles(GetTempDir(), "targets*", names);
    return names;
}

// A fixed port can be held for a while by a socket an earlier test left
// closing: it is taken once it is free.
std::unique_ptr<LoopbackHttpServer> TargetListServer()
{
    std::unique_ptr<LoopbackHttpServer> web;
    // Each try needs a new server, as the port is asked for on construction. If the wait runs out,
    // the last server is returned without listening, which the caller has to check.
    WaitUntil([&web] {
        web = std::make_unique<LoopbackHttpServer>(CTCPIPConnection::kTargetListPort);
        return web->IsListening();
    });
    return web;
}

// A TCP connection with instant acquisition to a server on the port.
class InstantAcquisition {
public:
    explicit InstantAcquisition(quint16 port)
    {
        EXPECT_TRUE(WaitUntil([this, port] { return server.listen(QHostAddress::LocalHost, port); }))
            << server.errorString().toStdString();
        EXPECT_TRUE(web->IsListening()) << "port " << CTCPIPConnection::kTargetListPort;
        // The list must be in place before Open, because the connection may fetch it as soon as it
        // connects.
        web->AddFile("/targets/getTargets", kTargetList);
        TCPIPSettings().ipAddress = "127.0.0.1";
        TCPIPSettings().port = server.serverPort();
        TCPIPSettings().instantAcquisition = true;
        connection = CDataConnection::Create(CDataConnection::kTCPIP);
        EXPECT_TRUE(connection->Open());
        // A constructor cannot use the ASSERT macros, so a failure here is recorded and the test
        // goes on.
        EXPECT_TRUE(Accept());
    }

    bool Accept()
    {
        if (!WaitUntil([this] { return server.hasPendingConnections(); }))
            return false;
        client.reset(server.nextPendingConnection());
        return true;
    }

    // Members are destroyed in reverse order: the connection goes first, and the client before the
    // server. Qt makes an accepted socket a child of its server, so a server destroyed first would
    // delete the client a second time.
    QTcpServer server;
    std::unique_ptr<LoopbackHttpServer> web = TargetListServer();
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<CDataConnection> connection;
};

TEST(TargetList, TheInstrumentServerGivesItsListOncePerOpen)
{
    InstantAcquisition acquisition(CTCPIPConnection::kInstrumentServerPort);
    ASSERT_TRUE(WaitUntil([] { return AISTargets().Find(972000001) != nullptr; }));
    EXPECT_EQ(AISTargets().Find(972000001)->description, "Man Overboard");
    EXPECT_EQ(acquisition.web->RequestsFor("/targets/getTargets").size(), 1u);
    EXPECT_TRUE(TemporaryTargetLists().empty()) << "the downloaded list is deleted";

    // Connected again, it does not ask again.
    acquisition.client.reset();
    // Open is not called again: the connection comes back by itself after its socket is dropped.
    ASSERT_TRUE(acquisition.Accept());
    // The condition never holds, so the wait runs to its limit and gives an unwanted second
    // request time to arrive.
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(acquisition.web->RequestsFor("/targets/getTargets").size(), 1u);
}

TEST(TargetList, OtherServersAreNotAsked)
{
    // The web server still listens and offers the list, so an empty request log means that nobody
    // asked, not that a fetch failed.
    InstantAcquisition acquisition(10110);
    WaitUntil([] { return false; }, 1000);
    EXPECT_TRUE(acquisition.web->Requests().empty());
    EXPECT_TRUE(AISTargets().Targets().empty());
}

} // namespace
