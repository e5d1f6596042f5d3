#include "charts/quickchart/QuickChart1.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kUnreadableIndex = 0;

// The bytes to read for the record of tile (x, y) at `offset`: up to the
// record of the next tile in table order when that one follows it, as
// writers lay records out, and never more than the longest record.
std::size_t RecordReadLength(const CChartHeader& header, int x, int y, std::uint64_t offset)
{
    const bool rowEnds = static_cast<std::uint32_t>(x) + 1 >= header.WidthTiles();
    const std::uint64_t next = header.TileRecordOffset(rowEnds ? 0 : x + 1, rowEnds ? y + 1 : y);
    const std::uint64_t length = next > offset ? next - offset : CQuickChart1::kMaxRecordBytes;
    return static_cast<std::size_t>(std::min<std::uint64_t>(length, CQuickChart1::kMaxRecordBytes));
}

} // namespace

int CQuickChart1::FetchTile(int x, int y, int level, std::uint8_t* out, RenderContext& context)
{
    if (FillTileOutsideGrid(x, y, level, out))
        return 0;
    const std::uint64_t offset = Header().TileRecordOffset(x, y);
    // The record as the file holds it now; what remains of it before a cut
    // decodes as far as it goes.
    const std::size_t words = kMaxRecordBytes / sizeof(std::uint32_t);
    if (context.readBuffer.size() < words)
        context.readBuffer.resize(words);
    auto* record = reinterpret_cast<std::uint8_t*>(context.readBuffer.data());
    const std::size_t got = offset == 0 ? 0 : File().Read(offset, record, RecordReadLength(Header(), x, y, offset));
    SayIfCut();
    if (got == 0) {
        std::memset(out, kUnreadableIndex, static_cast<std::size_t>(kTileBytes) >> level);
        return 0;
    }
    ReadClassicTile(record, got, out, kTileSize >> level, context.notDecoded);
    return 0;
}
