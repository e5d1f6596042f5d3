#pragma once

#include "core/heartbeat/Heartbeat.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/ownship/OwnShipData.h"

#include <cstdio>
#include <functional>
#include <string>

// The connection "Simulation File": replays a recording of NMEA lines, the
// file "filename" of the section "CNMEASimulation" (empty: the sample the
// program carries), at one position fix a second, and starts again from
// the top at its end. Its fixes count as simulated. The own ship's motion
// history and the track "Simulation" start afresh whenever the replay
// does. A file with no sentence in its first megabyte is no recording: the
// replay ends, saying "Simulation file error".
class CNMEASimulation final : public CDataConnection, public CHeartbeat::Counter, Listener<CDataGPSPosition> {
public:
    // A replay second reads at most this many lines while no fix comes.
    static constexpr int kLinesPerSecond = 200;
    static constexpr std::size_t kLineSize = 200;
    // A replay second reads at most this many bytes, so that a file of
    // anything else never holds the user interface.
    static constexpr std::size_t kScanBytesPerSecond = 256 * 1024;
    // A file with no sentence this far is no recording.
    static constexpr long kFirstSentenceWithin = 1024 * 1024;
    static constexpr const char* kFileError = "Simulation file error";
    static constexpr const char* kSampleName = "ijsselmeer-sailing";
    static constexpr const char* kSampleExtension = "log";

    CNMEASimulation();
    ~CNMEASimulation() override;

    // Asks for the file to replay: a chosen file becomes "filename" (saved
    // at once) and reports whether it exists; a cancel keeps "filename"
    // and reports false.
    void Configure(VT_HWND window, Completion done) override;
    // Opens the file, then starts the motion history and the track afresh;
    // kFileError when it cannot be read.
    bool Open() override;
    void Close() override;

    // One second of the replay: lines up to the next fix, within the
    // second's share of bytes.
    void OnHeartbeat() override;

    // The file a replay reads: "filename", or the sample when it is empty.
    static std::string FilePath();
    // The built-in sample recording, copied out on first use.
    static std::string SamplePath();

    using CDataConnection::OnUpdate;
    using CHeartbeat::Counter::OnUpdate;

private:
    void OnUpdate(CDataGPSPosition&) override { m_positionPublished = true; }

    // The next byte of the file; EOF at its end and once the second's share
    // is read.
    int NextByte();
    // Reads up to the next '$' or '!' and the line from there; false at the
    // end of the file or of the second's share.
    bool ReadLine();
    void StartAgain();
    // Ends the replay of a file that holds no sentences.
    void FailNoSentences();

    std::FILE* m_file = nullptr;
    std::size_t m_bytesLeft = 0; // of the second's share
    bool m_sentenceFound = false; // since the file was opened
    bool m_positionPublished = false;
    char m_line[kLineSize + 1] = {};
};

// The settings section "CNMEASimulation".
struct CNMEASimulationSettings {
    std::string filename; // "filename"
};
CNMEASimulationSettings& NMEASimulationSettings();

// The replay's track "Simulation" belongs to the track manager, which
// lives above the connections: it installs these at start-up. Until then
// the simulation records no track.
struct SimulationTrackHandlers {
    // Replaces the replay's track by a new one while recording is on.
    std::function<void()> start;
    // Deletes the tracks the replay recorded.
    std::function<void()> remove;
};
void SetSimulationTrackHandlers(SimulationTrackHandlers handlers);
