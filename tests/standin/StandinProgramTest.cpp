#include "core/settings/KeyValueFile.h"
#include "core/web/Endpoints.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/standin/HttpExchange.h"
#include "tests/standin/SyncExchangeBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

using ostrel::standin::LoopbackHttpServer;
using ostrel::test::Answer;
using ostrel::test::Exchange;
using ostrel::test::ObjectForm;
using ostrel::test::SyncListsBytes;
using ostrel::test::SyncReply;
using ostrel::test::SyncRequest;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;

namespace {

const QString kProgram = OSTREL_STANDIN_PROGRAM;

// Runs the program or script to its end; its exit code and both outputs.
struct Finished {
    // Stays -1 for a run that crashed, so it can match neither the 0 nor the 1 the tests expect.
    int exitCode = -1;
    std::string out;
    std::string err;
};

Finished RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    // An empty environment means the child inherits this process's own; setting it is left out in
    // that case.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(process.waitForFinished(ostrel::test::WaitLimitMs())) << program.toStdString();
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1
    // here.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
}

// The settings store URLs escaped, with ":" as %3a and "/" as %2f, so the text expected in the
// output has to go through the same escaping.
std::string ServedUrl(const std::string& port)
{
    return KeyValueFile::EscapeValue("http://127.0.0.1:" + port);
}

// Starts the program on a folder and any free port and waits until it has
// printed its settings; the port it serves, empty when it did not start.
std::string StartStandin(QProcess& standin, const QString& folder, std::string& out, const QStringList& more = {})
{
    // Port 0 lets the system choose a free port, so tests running side by side do not collide; the
    // real number is then read from the output.
    standin.start(kProgram, QStringList { folder, "--port", "0" } + more);
    const QRegularExpression serving("at http://127\\.0\\.0\\.1:(\\d+)\\n");
    QRegularExpressionMatch match;
    // Appends to out on each poll, since the address may arrive split over several reads. The
    // address alone is not enough: waiting for rating_report too keeps a caller from searching
    // settings that are only partly printed.
    if (!WaitUntil([&] {
            out += standin.readAllStandardOutput().toStdString();
            match = serving.match(QString::fromStdString(out));
            return match.hasMatch() && out.find("rating_report") != std::string::npos;
        }))
        return {};
    return match.captured(1).toStdString();
}

} // namespace

TEST(StandinProgram, PrintsTheSettingsLogsEachRequestAndEndsOnABusyPort)
{
    QProcess standin;
    std::string out;
    const std::string port = StartStandin(standin, OSTREL_DEMO_STORE, out);
    ASSERT_FALSE(port.empty()) << out;
    EXPECT_NE(out.find("Serving 2 maps"), std::string::npos) << out;
    // One settings line is expected for each known endpoint key, so a key added to EndpointKeys()
    // must also be printed by the program.
    for (const std::string& key : EndpointKeys())
        EXPECT_NE(out.find("CWebEndpoints:" + key + "=" + ServedUrl(port) + "\n"), std::string::npos) << key;

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString::fromStdString("http://127.0.0.1:" + port + "/mapchunks/nothing.vc3")));
    // The log line is expected to show this range in parentheses between the path and the status.
    request.setRawHeader("Range", "bytes=0-3");
    QNetworkReply* reply = manager.get(request);
    ASSERT_TRUE(WaitUntil([reply] { return reply->isFinished(); }));
    // The reply and the log line travel by different channels, so the line may come after the
    // reply has finished; hence the polling.
    EXPECT_TRUE(WaitUntil([&] {
        out += standin.readAllStandardOutput().toStdString();
        return out.find("GET /mapchunks/nothing.vc3 (bytes=0-3) -> 404\n") != std::string::npos;
    })) << out;
    reply->deleteLater();

    // The first program still holds the port, so the second must give up by itself with code 1 and
    // name the port on its error output.
    const Finished busy = RunToEnd(kProgram, { OSTREL_DEMO_STORE, "--port", QString::fromStdString(port) });
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(busy.err.find("cannot listen on 127.0.0.1 port " + port), std::string::npos) << busy.err;

    standin.kill();
    standin.waitForFinished();
}

TEST(StandinProgram, AnswersAMalformedRequestWithItsStatusAndGoesOnServing)
{
    QProcess standin;
    std::string out;
    const std::string port = StartStandin(standin, OSTREL_DEMO_STORE, out);
    ASSERT_FALSE(port.empty()) << out;
    // Each header passed in brings its own line end; the last "\r\n" is the blank line that closes
    // the head. A body, where a case has one, is appended by the caller.
    const auto post = [](const QByteArray& headers) {
        return "POST /cgi-bin/sync.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    };
    struct Case {
        const char* what;
        QByteArray request;
        const char* statusLine;
    };
    // The signed length comes with its five bytes, so it is the sign that is refused and not a
    // short body. 67108865 is 64 * 1024 * 1024 + 1, and no body follows it: the 413 must come from
    // the announced length alone. The two long heads carry 71,680 filler bytes each, one with
    // complete lines and one without any line end.
    const Case cases[] = {
        { "a length of letters", post("Content-Length: abc\r\n"), "HTTP/1.1 400 " },
        { "a length past 64 bits", post("Content-Length: 99999999999999999999999\r\n"), "HTTP/1.1 400 " },
        { "a negative length", post("Content-Length: -5\r\n"), "HTTP/1.1 400 " },
        { "a signed length", post("Content-Length: +5\r\n") + "abcde", "HTTP/1.1 400 " },
        { "two lengths that differ", post("Content-Length: 1\r\nContent-Length: 2\r\n") + "ab", "HTTP/1.1 400 " },
        { "a chunked body", post("Transfer-Encoding: chunked\r\n") + "0\r\n\r\n", "HTTP/1.1 400 " },
        { "a body over the limit", post("Content-Length: 67108865\r\n"), "HTTP/1.1 413 " },
        { "a head over the limit", post("X-Filler: " + QByteArray(70 * 1024, 'x')), "HTTP/1.1 431 " },
        { "a head that never ends", "GET /" + QByteArray(70 * 1024, 'x'), "HTTP/1.1 431 " },
        { "no path", "GET\r\n\r\n", "HTTP/1.1 400 " },
    };
    const auto portNumber = static_cast<quint16>(std::stoi(port));
    // All cases go to one process, so a case that left the server stuck or dead would show in the
    // ordinary request after it.
    for (const Case& c : cases) {
        const QByteArray answer = ostrel::test::RawExchange(portNumber, c.request);
        EXPECT_TRUE(answer.startsWith(c.statusLine)) << c.what << ": " << answer.left(80).toStdString();
        // The next request is served.
        EXPECT_EQ(Exchange("http://127.0.0.1:" + port, "/mapchunks/nothing.vc3").status, 404) << c.what;
    }
    EXPECT_EQ(standin.state(), QProcess::Running);
    standin.kill();
    standin.waitForFinished();
}

TEST(StandinProgram, ServesTerrainTilesFromTheFolderGivenAndNoneWithout)
{
    const std::string tiles = TestHome() + "/tiles";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tiles + "/10/526")));
    ostrel::test::WriteFile(tiles + "/10/526/336.png", "a terrain tile");
    // Lies one level above the tile folder, where a path with ".." or a link could reach it.
    ostrel::test::WriteFile(TestHome() + "/secret.txt", "not a tile");
    // A link among the tiles to a file outside them.
    ASSERT_TRUE(QFile::link(
        QString::fromStdString(TestHome() + "/secret.txt"), QString::fromStdString(tiles + "/10/526/338.png")));

    struct Case {
        QStringList arguments;
        const char* announced;
        int status;
    };
    // The same requests are made with and without a tile folder; only the existing tile may change
    // its status, from 200 to 404.
    const Case cases[] = {
        { { "--terrain", QString::fromStdString(tiles) }, "Terrain tiles of ", 200 },
        { {}, "No terrain tiles", 404 },
    };
    for (const Case& c : cases) {
        QProcess standin;
        std::string out;
        const std::string port = StartStandin(standin, OSTREL_DEMO_STORE, out, c.arguments);
        ASSERT_FALSE(port.empty()) << out;
        EXPECT_NE(out.find(c.announced), std::string::npos) << out;
        EXPECT_NE(out.find("associated file: /redir/IJsselmeer Chunked_vtq.txt\n"), std::string::npos) << out;
        const std::string base = "http://127.0.0.1:" + port;
        const Answer tile = Exchange(base, "/terrarium/10/526/336.png");
        EXPECT_EQ(tile.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(tile.body, "a terrain tile");
        }
        // In turn: a tile that does not exist, a step upwards with escaped dots, the same with
        // plain dots, and the link made above, whose name looks like a tile but whose target lies
        // outside the folder.
        for (const char* outside : { "/terrarium/10/526/337.png", "/terrarium/%2E%2E/secret.txt",
                 "/terrarium/../secret.txt", "/terrarium/10/526/338.png" })
            EXPECT_EQ(Exchange(base, outside).status, 404) << outside;
        standin.kill();
        standin.waitForFinished();
    }
    const Finished missing
        = RunToEnd(kProgram, { OSTREL_DEMO_STORE, "--terrain", QString::fromStdString(tiles + "/none") });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("is no folder"), std::string::npos) << missing.err;
}

TEST(StandinScript, PointsEveryServiceOfEachProfileAtTheStandinPreparingAMissingOne)
{
    const std::string profiles = TestHome() + "/.local/share/Veltrope";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(profiles + "/mine")));
    // Two services are already set to other addresses. The script must replace these lines and
    // leave the units line alone.
    ostrel::test::WriteFile(profiles + "/mine/veltrope.ini",
        "CDefaultUnits:units=2\n"
        "CWebEndpoints:map_store=http%3a%2f%2f127.0.0.1%3a1234\n"
        "CWebEndpoints:cloud_sync=https%3a%2f%2fsync.example\n");
    // Starts from the system's environment so that bash and the tools it calls are still found.
    // XDG_DATA_HOME would take precedence over the folder under HOME and lead the script to real
    // profiles, so it is removed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(TestHome()));
    environment.remove("XDG_DATA_HOME");
    environment.insert("OSTREL_STANDIN", kProgram);

    struct Case {
        const char* profile;
        const char* keptLine; // a line the profile has besides the services
        bool prepared;
    };
    const Case cases[] = {
        { "mine", "CDefaultUnits:units=2", false },
        { "harbour", "CDataConnection:gps_connection_type=74", true },
    };
    // Both in one run, as two profiles that sync through the stand-in are.
    QStringList arguments { OSTREL_SOURCE_DIR "/scripts/standin-server.sh", "--demo", "--port", "8123" };
    for (const Case& c : cases)
        arguments << "--profile" << c.profile;
    // The operator appends to arguments itself, after the profiles; with this last option the
    // script is expected to end by itself.
    const Finished run = RunToEnd("bash", arguments << "--prepare-only", environment);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    for (const Case& c : cases) {
        EXPECT_NE(run.out.find(std::string("The profile \"") + c.profile + "\" uses the stand-in"), std::string::npos)
            << run.out;
        const std::string folder = profiles + "/" + c.profile;
        const std::string text = ostrel::test::ReadFile(folder + "/veltrope.ini");
        EXPECT_NE(text.find(std::string(c.keptLine) + "\n"), std::string::npos) << text;
        // This file is expected only in the profile that did not exist before the run.
        EXPECT_EQ(ostrel::test::FileExists(folder + "/0.dvqc"), c.prepared) << c.profile;
        // Counts the service lines. Searching on from at + 1 passes the match just found, which
        // would otherwise be found forever. An old map_store line kept beside the new one would
        // make the count one too high.
        std::size_t serviceLines = 0;
        for (std::size_t at = text.find("CWebEndpoints:"); at != std::string::npos;
             at = text.find("CWebEndpoints:", at + 1))
            ++serviceLines;
        EXPECT_EQ(serviceLines, EndpointKeys().size()) << text;

        // Reads the file back through the settings class, which checks the escaped values as well
        // as the lines.
        KeyValueFile settings;
        ASSERT_TRUE(settings.Load(folder + "/veltrope.ini"));
        for (const std::string& key : EndpointKeys()) {
            WebEndpoint endpoint;
            EXPECT_TRUE(ParseEndpointText(settings.GetString("CWebEndpoints:" + key), endpoint)) << key;
            EXPECT_EQ(endpoint, (WebEndpoint { false, "127.0.0.1", 8123 })) << key;
        }
    }
}

TEST(StandinProgram, ServesCloudSyncAndKeepsItsAccountsInTheFolderAcrossARestart)
{
    const std::string folder = TestHome() + "/store";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const SyncListsBytes buoy { { { 7, ObjectForm("Buoy 7") } } };

    // Two rounds on one folder, each with its own process: the first sends the buoy and gets
    // nothing back, the second sends nothing and gets the buoy.
    for (const auto& [sent, answered] : { std::pair { buoy, SyncListsBytes() }, { SyncListsBytes(), buoy } }) {
        QProcess standin;
        std::string out;
        const std::string port = StartStandin(standin, QString::fromStdString(folder), out);
        ASSERT_FALSE(port.empty()) << out;
        EXPECT_NE(out.find("Cloud sync at http://127.0.0.1:" + port + "/cgi-bin/sync.cgi, accounts kept in " + folder
                      + "/sync\n"),
            std::string::npos)
            << out;
        const QByteArray request = SyncRequest({}, sent);
        const Answer answer = Exchange("http://127.0.0.1:" + port, "/cgi-bin/sync.cgi", request);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.toHex(' ').toStdString(), SyncReply(answered).toHex(' ').toStdString());
        // The log gives the size of the body sent, so it is built from the request rather than
        // written as a fixed number.
        EXPECT_TRUE(WaitUntil([&] {
            out += standin.readAllStandardOutput().toStdString();
            return out.find("POST /cgi-bin/sync.cgi [" + std::to_string(request.size()) + " bytes] -> 200\n")
                != std::string::npos;
        })) << out;
        // The process is killed, not asked to end, so the next round finds only what was written
        // to disk while it was serving.
        standin.kill();
        standin.waitForFinished();
    }
}
