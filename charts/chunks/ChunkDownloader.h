#pragma once

#include "charts/chunks/ChunkFormat.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CWebServer_NB_sliced;

// One chunk download into the local chunk file, owned by its starter; it
// must outlive the download, or go after its client (which cancels the
// download) and after the chunk file's server offsets dropped its index
// waiter (DropPending with the context's address).
struct DownloadChunk_context {
    static constexpr std::size_t kFirstRequestBytes = kChunkRecordHeaderSize + 800;

    // ok, and the finest complete level of the chunk (0..9) or -1.
    std::function<void(bool ok, int level)> done;
    CWebServer_NB_sliced* client = nullptr;
    int row = 0;
    int column = 0;
    int level = 0; // target level, 0..9
    std::uint64_t localRecord = 0; // 0: the chunk has no local record
    std::uint64_t indexPosition = 0;
    std::uint64_t remoteOffset = 0;
    ChunkRecordHeader header;
    std::array<std::uint8_t, kFirstRequestBytes> first {};
    std::vector<std::uint32_t> data;
};
