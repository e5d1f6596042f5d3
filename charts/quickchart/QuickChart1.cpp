#include "charts/quickchart/QuickChart1.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kUnreadableIndex = 0;

// The bytes to read for the record of tile (x, y) at `offset`: up to the
// record of the next tile in table order when that one follows it, as
// writers lay records out, and never more than the longest record.
std::size_t RecordLength(const CChartHeader& header, int x, int y, std::uint64_t offset)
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
    if (HasChangedOnDisk()) {
        FillMissing(out, level);
        return 0;
    }
    const std::uint64_t offset = Header().TileRecordOffset(x, y);
    // The record within the file as it was opened, read as the file held it.
    const std::size_t length = offset == 0 || offset >= File().Size()
        ? 0
        : static_cast<std::size_t>(
            std::min<std::uint64_t>(RecordLength(Header(), x, y, offset), File().Size() - offset));
    if (length == 0) {
        std::memset(out, kUnreadableIndex, static_cast<std::size_t>(kTileBytes) >> level);
        return 0;
    }
    std::vector<std::uint32_t>& buffer = context.readBuffer;
    if (buffer.size() * sizeof(std::uint32_t) < kMaxRecordBytes)
        buffer.resize(kMaxRecordBytes / sizeof(std::uint32_t));
    auto* record = reinterpret_cast<std::uint8_t*>(buffer.data());
    if (ReadFileBytes(context, offset, record, length) < length) {
        MarkChanged(); // cut
        FillMissing(out, level);
    } else {
        ReadClassicTile(record, length, out, kTileSize >> level, context.notDecoded);
    }
    return 0;
}
