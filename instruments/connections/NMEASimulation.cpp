/*
 * Plays a recorded file into the sentence dispatcher, one heartbeat a second. Open resets the own
 * ship's history and starts a track; OnHeartbeat then reads lines and dispatches them until
 * OnUpdate reports a published position through m_positionPublished. Two limits, on lines and on
 * bytes, bound the work of one heartbeat. At the end of the file StartAgain rewinds, while a file
 * without sentences is closed by FailNoSentences.
 */
#include "instruments/connections/NMEASimulation.h"

#include "core/files/PathUtils.h"
#include "core/settings/PersistantData.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/FileChooser.h"

#include <utility>

namespace {

// Ten ticks: a second.
constexpr std::int32_t kReplayTicks = 10;

class SimulationSection final : public PersistantData {
public:
    SimulationSection()
        : PersistantData("CNMEASimulation")
    { }

    void Transfer() override { TransferString("filename", NMEASimulationSettings().filename); }
};

SimulationSection g_simulationSection;

SimulationTrackHandlers& TrackHandlers()
{
    static SimulationTrackHandlers handlers;
    return handlers;
}

void StartSimulationTrack()
{
    if (TrackHandlers().start)
        TrackHandlers().start();
}

void DeleteSimulationTrack()
{
    if (TrackHandlers().remove)
        TrackHandlers().remove();
}

} // namespace

CNMEASimulationSettings& NMEASimulationSettings()
{
    static CNMEASimulationSettings settings;
    return settings;
}

void SetSimulationTrackHandlers(SimulationTrackHandlers handlers)
{
    TrackHandlers() = std::move(handlers);
}

CNMEASimulation::CNMEASimulation()
    : CHeartbeat::Counter(kReplayTicks)
{
    isSimulation = true;
}

CNMEASimulation::~CNMEASimulation()
{
    Close();
}

std::string CNMEASimulation::FilePath()
{
    const std::string& filename = NMEASimulationSettings().filename;
    return filename.empty() ? SamplePath() : filename;
}

std::string CNMEASimulation::SamplePath()
{
    // The licence goes with the sample.
    GetBuiltinPath(kSampleName, "COPYING");
    return GetBuiltinPath(kSampleName, kSampleExtension);
}

// The chooser offers the recordings a user may have and starts beside the
// one replayed, so that the sample can be chosen again.
void CNMEASimulation::Configure(VT_HWND window, Completion done)
{
    FileRequest request;
    request.owner = window;
    request.mimeType = "text/plain";
    request.extension = "txt";
    request.nameFilters = { "NMEA recordings (*.txt *.log *.nmea)", "All files (*)" };
    request.folder = GetFolder(FilePath());
    ShowOpenFileDialog(request, [done = std::move(done)](const std::string& path) {
        if (path.empty()) {
            done(false);
            return;
        }
        // The sample is kept as no name: its copy is made again after an update.
        NMEASimulationSettings().filename = path == SamplePath() ? std::string() : path;
        g_simulationSection.MarkChanged();
        PersistantData::SaveAll();
        done(PathExists(path));
    });
}

bool CNMEASimulation::Open()
{
    // Ends a running replay first, so that its file handle is not lost and a failed open leaves
    // the connection marked closed.
    Close();
    m_file = std::fopen(FilePath().c_str(), "rb");
    if (!m_file) {
        m_statusText = kFileError;
        return false;
    }
    m_sentenceFound = false;
    OwnShip().ResetHistory();
    StartSimulationTrack();
    m_closed = false;
    return true;
}

void CNMEASimulation::Close()
{
    m_closed = true;
    // Only a running replay has history and a track to clear, so a second Close, such as the
    // destructor's, leaves the own ship alone.
    if (!m_file)
        return;
    OwnShip().ResetHistory();
    DeleteSimulationTrack();
    std::fclose(m_file);
    m_file = nullptr;
}

void CNMEASimulation::OnHeartbeat()
{
    if (!m_file)
        return;
    m_positionPublished = false;
    m_bytesLeft = kScanBytesPerSecond;
    bool restarted = false;
    for (int line = 0; line < kLinesPerSecond && !m_positionPublished; ++line) {
        if (!ReadLine()) {
            // ReadLine fails for two reasons, and only the end of the file sets feof; otherwise
            // the next heartbeat reads on from here.
            if (!std::feof(m_file))
                break; // the second's share is read
            if (!m_sentenceFound) {
                FailNoSentences();
                return;
            }
            // A file of sentences that give no fix would start again for
            // ever.
            if (restarted)
                return;
            StartAgain();
            restarted = true;
            continue;
        }
        m_sentenceFound = true;
        ProcessNMEASentence(m_line, this);
    }
    // At 256 KiB a second, a file without '$' or '!' reaches the 1 MiB mark on the fourth
    // heartbeat.
    if (!m_sentenceFound && std::ftell(m_file) >= kFirstSentenceWithin)
        FailNoSentences();
}

int CNMEASimulation::NextByte()
{
    if (m_bytesLeft == 0)
        return EOF;
    --m_bytesLeft;
    return std::fgetc(m_file);
}

bool CNMEASimulation::ReadLine()
{
    int c = 0;
    // Bytes before a '$' or '!' are passed over, so text in front of a sentence, such as a time
    // stamp, is left out.
    do {
        c = NextByte();
        if (c == EOF)
            return false;
    } while (c != '$' && c != '!');
    std::size_t length = 0;
    m_line[length++] = static_cast<char>(c);
    // Stops at 200 characters; the next call skips the rest of a longer line up to a '$' or '!'.
    while (length < kLineSize) {
        c = NextByte();
        if (c == EOF || c == '\r' || c == '\n')
            break;
        m_line[length++] = static_cast<char>(c);
    }
    m_line[length] = '\0';
    return true;
}

// Close sets m_file to null, so the heartbeat must not touch the file after this call.
void CNMEASimulation::FailNoSentences()
{
    Close();
    ReportStatus(kFileError);
}

void CNMEASimulation::StartAgain()
{
    // rewind also clears the end-of-file flag, which OnHeartbeat tests and which would otherwise
    // make the next read fail at once.
    std::rewind(m_file);
    OwnShip().ResetHistory();
    StartSimulationTrack();
}
