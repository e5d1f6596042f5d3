// Arbitrary bytes as a classic tile record and as a coded chunk: decoding
// never reads past the bytes given, never writes past the pixels asked for,
// never loops, and gives palette indices below 128.

#include "charts/chunks/ChunkDecoder.h"
#include "charts/quickchart/QuickChart1.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int level = data[0] % 7;
    const std::vector<std::uint8_t> record(data + 1, data + size);
    const int pixels = (64 >> level) * 64;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(pixels));
    std::uint8_t notDecoded = 0;
    CQuickChart1::ReadClassicTile(record.data(), record.size(), tile.data(), 64 >> level, notDecoded);
    for (std::uint8_t value : tile) {
        if (value > 127)
            std::abort();
    }

    // The same bytes as chunk words, decoded at a level chosen by the first byte.
    std::vector<std::uint32_t> words(record.size() / 4);
    if (!words.empty())
        std::memcpy(words.data(), record.data(), words.size() * 4);
    const std::size_t chunkPixels = std::size_t { 0x100000 } >> (4 + data[0] % 6); // 64 K pixels at most: fast runs
    std::vector<std::uint8_t> chunk(chunkPixels);
    const std::uint32_t* end = DecodeChunkTiles(words.data(), words.size(), chunk.data(), chunkPixels);
    if (end && (end < words.data() || end > words.data() + words.size()))
        std::abort();
    return 0;
}
