/*
 * Plays recordings through the simulation and checks the fixes, the track calls and the errors
 * that come out. Each call of OnHeartbeat stands for one second of replay, so the tests run
 * without waiting for real time. A test writes its file into the test's home folder and names it
 * in the settings before it calls Open. TrackCalls and FileAnswer put handlers in place for as
 * long as they live and take them away in their destructors, so they are made before the
 * simulation that calls them.
 */
#include "core/settings/PersistantData.h"
#include "instruments/connections/NMEASimulation.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "platform/Folders.h"
#include "shell/FileChooser.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// Counts what the simulation asks of the track manager.
class TrackCalls {
public:
    TrackCalls()
    {
        // The handlers hold a pointer to this object. They have to be removed before it goes, and
        // a copy would not be counted into, which is why copying is forbidden.
        SetSimulationTrackHandlers({ [this] { ++started; }, [this] { ++deleted; } });
    }
    ~TrackCalls() { SetSimulationTrackHandlers({}); }
    TrackCalls(const TrackCalls&) = delete;
    TrackCalls& operator=(const TrackCalls&) = delete;

    int started = 0;
    int deleted = 0;
};

// Answers every file request with the path, keeping the request.
class FileAnswer {
public:
    explicit FileAnswer(std::string answer)
    {
        // The answer is given inside the call, before the handler returns, so a test can check the
        // outcome right after Configure. An empty path stands for a cancel.
        SetFileChooserHandler([this, answer](const FileRequest& request, FileChosen done, FilesChosen) {
            requests.push_back(request);
            done(answer);
            return true;
        });
    }
    ~FileAnswer() { SetFileChooserHandler(nullptr); }
    FileAnswer(const FileAnswer&) = delete;
    FileAnswer& operator=(const FileAnswer&) = delete;

    std::vector<FileRequest> requests;
};

std::string WriteRecording(const std::string& name, const std::vector<std::string>& lines)
{
    const std::string path = TestHome() + "/" + name;
    WriteFile(path, RecordingText(lines));
    return path;
}

TEST(Simulation, AFileOfThreeFixesPlaysOneASecondAndStartsAgainAfterTheThird)
{
    const double t = NoonFirstOfJune2026();
    // Three fixes with a depth sentence between the first and the second. The depth must not use
    // up a second of its own: the second tick reads past it to the next fix.
    NMEASimulationSettings().filename = WriteRecording("three.txt",
        { RMCLine(t, 52.0, 4.0, 5.0, 90.0), WithChecksum("$SDDPT,5.3,0.4,"), RMCLine(t + 1, 52.0, 4.001, 5.0, 90.0),
            RMCLine(t + 2, 52.0, 4.002, 5.0, 90.0) });
    TrackCalls track;
    FixLog fixes;
    CNMEASimulation simulation;
    ASSERT_TRUE(simulation.Open());
    EXPECT_FALSE(simulation.IsClosed());
    // Opening the file already starts the track once, before any line is played.
    EXPECT_EQ(track.started, 1);
    for (int second = 0; second < 5; ++second)
        simulation.OnHeartbeat();

    // Five ticks over three fixes: the fourth begins the file again at 4.0 and the fifth gives
    // 4.001.
    const std::vector<double> longitudes = { 4.0, 4.001, 4.002, 4.0, 4.001 };
    ASSERT_EQ(fixes.fixes.size(), longitudes.size());
    for (std::size_t i = 0; i < longitudes.size(); ++i) {
        EXPECT_NEAR(fixes.fixes[i].longitude, longitudes[i], 1e-6) << i;
        EXPECT_EQ(fixes.fixes[i].fixType, CDataGPSPosition::kSimulated) << i;
    }
    EXPECT_EQ(track.started, 2) << "the track starts afresh with the replay";

    simulation.Close();
    EXPECT_EQ(track.deleted, 1);
}

TEST(Simulation, ASecondReadsUpTo200LinesWhileNoFixComes)
{
    // No line holds a fix that would end the second, so the limit decides: one tick takes 200 of
    // the 500 lines and leaves 300.
    std::vector<std::string> lines(500, WithChecksum("$SDDPT,5.3,0.4,"));
    NMEASimulationSettings().filename = WriteRecording("depths.txt", lines);
    LastSentence<CNMEA_Instruments::DPT> depths;
    CNMEASimulation simulation;
    ASSERT_TRUE(simulation.Open());
    simulation.OnHeartbeat();
    EXPECT_EQ(depths.received, 200);
}

// Where this process reads the file: the offset of the descriptor open on
// it (-1 when none is). A stream reads ahead by at most its buffer.
long ReadOffset(const std::string& path)
{
    // The links in /proc/self/fd show resolved paths, so the wanted path is resolved too before
    // the two are compared. QDir::System also lists links whose target is no ordinary file.
    const QFileInfo wanted(QString::fromStdString(path));
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() != wanted.canonicalFilePath())
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd.fileName());
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            // The line reads like "pos:" followed by a tab and the number. Cutting four characters
            // and trimming leaves the digits.
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLong();
        }
    }
    return -1;
}

// An export of another program, in lines that hold no sentence: each
// replay second reads a bounded share of it, and once the first megabyte
// (or the whole file) has none the replay ends with its error.
TEST(Simulation, AFileWithoutSentencesIsReadInBoundedSharesAndSaidToBeNoRecording)
{
    constexpr long kStreamBuffer = 64 * 1024;
    // A row is 54 bytes long, so the large case has 77672 rows, just under four megabytes, and the
    // small one 1080 bytes.
    const std::string row = "2026-06-01T12:00:00Z;52.850157;5.301245;5.2;93.5;12.3\n";
    struct Case {
        const char* what;
        std::size_t rows;
    };
    const Case cases[] = {
        { "four megabytes", 4 * 1024 * 1024 / row.size() },
        { "a few lines", 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (std::size_t i = 0; i < c.rows; ++i)
            text += row;
        const std::string path = TestHome() + "/export.csv";
        WriteFile(path, text);
        NMEASimulationSettings().filename = path;
        // Made anew in each round, so the messages of the case before do not count.
        StatusTexts status;
        CNMEASimulation simulation;
        ASSERT_TRUE(simulation.Open());
        long offset = ReadOffset(path);
        // Opening alone reads nothing yet, so the first share is measured from 0.
        ASSERT_EQ(offset, 0);
        // Seconds of the replay until it closes the file.
        int seconds = 0;
        // The offset turns to -1 once the file is closed, which ends the loop. The cap of 100
        // seconds stops a replay that would never give up.
        while (offset >= 0 && seconds < 100) {
            simulation.OnHeartbeat();
            ++seconds;
            const long next = ReadOffset(path);
            // In the second that closes the file there is no offset to measure a share by.
            if (next >= 0) {
                // The stream's buffer is added because the offset shows what was fetched from the
                // file, which may be ahead of what the simulation has used.
                EXPECT_LE(next - offset, static_cast<long>(CNMEASimulation::kScanBytesPerSecond) + kStreamBuffer)
                    << "second " << seconds;
            }
            offset = next;
        }
        EXPECT_EQ(offset, -1) << "the file is closed";
        // The shares of all seconds together stay within two megabytes, so the large file must be
        // given up before its end.
        EXPECT_LE(static_cast<std::size_t>(seconds) * CNMEASimulation::kScanBytesPerSecond, 2u * 1024 * 1024)
            << "within the first megabyte's seconds";
        EXPECT_EQ(simulation.StatusText(), "Simulation file error");
        EXPECT_TRUE(WaitUntil([&] { return !status.texts.empty(); }));
        // The whole list is compared, so the error may be reported only once.
        EXPECT_EQ(status.texts, std::vector<std::string> { "Simulation file error" });
    }
}

TEST(Simulation, TheSamplePlaysOneFixASecond)
{
    // An empty "filename" plays the sample the program carries: 34 lines a
    // second, a fix every second.
    NMEASimulationSettings().filename.clear();
    FixLog fixes;
    CNMEASimulation simulation;
    ASSERT_TRUE(simulation.Open()) << simulation.StatusText();
    for (int second = 0; second < 20; ++second)
        simulation.OnHeartbeat();
    // The first second's fix is the GGA before the first RMC, timed by the
    // clock; then one RMC a second.
    ASSERT_EQ(fixes.fixes.size(), 20u);
    // The first two fixes differ in the sixth decimal only, by 0.000002, so a tolerance of
    // 0.000001 still tells them apart.
    EXPECT_NEAR(fixes.fixes[0].latitude, 52.850157, 1e-6);
    EXPECT_NEAR(fixes.fixes[1].latitude, 52.850155, 1e-6);
    // From the second fix to the twentieth there are 18 steps of one second. The first fix is left
    // out because its time comes from the clock and not from the recording.
    EXPECT_NEAR(fixes.fixes.back().fixTime - fixes.fixes[1].fixTime, 18.0, 1.0);

    const std::string path = CNMEASimulation::FilePath();
    EXPECT_TRUE(IsBuiltinPath(path));
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(FileExists(GetBuiltinDataPath() + "/ijsselmeer-sailing.COPYING"));
}

TEST(Simulation, AFileThatCannotBeReadFailsTheOpenAndLeavesTheHistoryAlone)
{
    NMEASimulationSettings().filename = TestHome() + "/missing.txt";
    TrackCalls track;
    CNMEASimulation simulation;
    EXPECT_FALSE(simulation.Open());
    EXPECT_TRUE(simulation.IsClosed());
    EXPECT_EQ(simulation.StatusText(), "Simulation file error");
    EXPECT_EQ(track.started, 0);
    // A tick and a close after the failed open must do nothing. A close after a good open would
    // count one deletion.
    simulation.OnHeartbeat();
    simulation.Close();
    EXPECT_EQ(track.deleted, 0);
}

TEST(Simulation, TheSetupChoosesTheFileAndACancelKeepsTheOldOne)
{
    // Configure saves the settings, and the test reads their file back at the end of each case.
    PersistantData::LoadAll("veltrope");
    const std::string existing = WriteRecording("chosen.txt", { WithChecksum("$SDDPT,5.3,0.4,") });
    struct Case {
        const char* what;
        std::string answer;
        bool result;
        std::string filename;
    };
    // The order of the rows matters, because the file name stays in the settings from one case to
    // the next: the cancel finds the name chosen in the first row and keeps it. In the third row
    // the new name is stored although the result is false.
    const Case cases[] = {
        { "a file that exists", existing, true, existing },
        { "a cancel", "", false, existing },
        { "a file that does not exist", TestHome() + "/gone.txt", false, TestHome() + "/gone.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileAnswer answer(c.answer);
        CNMEASimulation simulation;
        int reports = 0;
        // Starts as the opposite of what is expected, so a callback that never comes cannot pass
        // for the right result.
        bool result = !c.result;
        simulation.Configure({}, [&](bool configured) {
            ++reports;
            result = configured;
        });
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(answer.requests.size(), 1u);
        EXPECT_EQ(answer.requests[0].extension, "txt");
        // The request is for a file to open, not for one to save to.
        EXPECT_FALSE(answer.requests[0].save);
        EXPECT_EQ(NMEASimulationSettings().filename, c.filename);
        EXPECT_NE(ReadFile(PersistantData::SettingsFilePath()).find("CNMEASimulation:filename="), std::string::npos);
    }
}

} // namespace
