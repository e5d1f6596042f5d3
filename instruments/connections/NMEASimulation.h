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
// does.
class CNMEASimulation final : public CDataConnection, public CHeartbeat::Counter, Listener<CDataGPSPosition> {
public:
    // A replay second reads at most this many lines while no fix comes.
    static constexpr int kLinesPerSecond = 200;
    static constexpr std::size_t kLineSize = 200;
    static constexpr const char* kSampleName = "ijsselmeer-sailing";
    static constexpr const char* kSampleExtension = "log";

    CNMEASimulation();
    ~CNMEASimulation() override;

    // Asks for the file to replay: a chosen file becomes "filename" (saved
    // at once) and reports whether it exists; a cancel keeps "filename"
    // and reports false.
    void Configure(VT_HWND window, Completion done) override;
    // Opens the file, then starts the motion history and the track afresh;
    // "Simulation file error" when it cannot be read.
    bool Open() override;
    void Close() override;

    // One second of the replay: lines up to the next fix.
    void OnHeartbeat() override;

    // The file a replay reads: "filename", or the sample when it is empty.
    static std::string FilePath();

    using CDataConnection::OnUpdate;
    using CHeartbeat::Counter::OnUpdate;

private:
    void OnUpdate(CDataGPSPosition&) override { m_positionPublished = true; }

    // Reads up to the next '$' or '!' and the line from there; false at the
    // end of the file.
    bool ReadLine();
    void StartAgain();

    std::FILE* m_file = nullptr;
    bool m_positionPublished = false;
    char m_line[kLineSize + 1] = {};
};

// The settings section "CNMEASimulation".
struct CNMEASimulationSettings {
    std::string filename; // "filename"
};
CNMEASimulationSettings& NMEASimulationSettings();

// The track "Simulation" belongs to the track manager, which lives above
// the connections: it installs these at start-up. Until then the
// simulation records no track.
struct SimulationTrackHandlers {
    // Replaces the track "Simulation" by a new one while recording is on.
    std::function<void()> start;
    // Deletes the last track when it is "Simulation".
    std::function<void()> remove;
};
void SetSimulationTrackHandlers(SimulationTrackHandlers handlers);
