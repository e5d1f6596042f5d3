#pragma once

#include "core/heartbeat/Heartbeat.h"

#include <cstdint>

// Keeps the user's objects on disk through a crash or a power cut: every
// kPeriodTicks of the heartbeat, the marks and routes files that changed
// and the tracks file, when a track was edited, are written as the exit save
// writes them, without erasing anything from memory (CMarkManager::
// SaveChanges, CTrackManager::SaveChanges). Points the recorder adds alone
// do not write the tracks file: its journal keeps them. Start-up makes one
// for the run; user-interface thread only.
class CUserObjectsAutosave final : public CHeartbeat::Counter {
public:
    static constexpr std::int32_t kPeriodTicks = 50; // 5 s

    CUserObjectsAutosave();

    void OnHeartbeat() override;
};
