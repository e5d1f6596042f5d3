#include "charts/quickchart/QuickChart1.h"

#include <cstring>

namespace {

constexpr std::uint8_t kOutsideIndex = 1;
constexpr std::uint8_t kUnreadableIndex = 0;

} // namespace

int CQuickChart1::FetchTile(int x, int y, int level, std::uint8_t* out, RenderContext& context)
{
    const std::size_t bytes = static_cast<std::size_t>(kTileBytes) >> level;
    if (x < 0 || y < 0 || x >= Width() / kTileSize || y >= Height() / kTileSize) {
        std::memset(out, kOutsideIndex, bytes);
        return 0;
    }
    const std::uint64_t offset = Header().TileRecordOffset(x, y);
    if (offset == 0 || offset >= FileSize()) {
        std::memset(out, kUnreadableIndex, bytes);
        return 0;
    }
    ReadClassicTile(
        Data() + offset, static_cast<std::size_t>(FileSize() - offset), out, kTileSize >> level, context.notDecoded);
    return 0;
}
