#include "charts/quickchart/QuickChart1.h"

#include <cstring>

namespace {

constexpr std::uint8_t kUnreadableIndex = 0;

} // namespace

int CQuickChart1::FetchTile(int x, int y, int level, std::uint8_t* out, RenderContext& context)
{
    if (FillTileOutsideGrid(x, y, level, out))
        return 0;
    const std::uint64_t offset = Header().TileRecordOffset(x, y);
    if (offset == 0 || offset >= FileSize()) {
        std::memset(out, kUnreadableIndex, static_cast<std::size_t>(kTileBytes) >> level);
        return 0;
    }
    ReadClassicTile(
        Data() + offset, static_cast<std::size_t>(FileSize() - offset), out, kTileSize >> level, context.notDecoded);
    return 0;
}
