#include "charts/quickchart/QuickChart1.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kUnreadableIndex = 0;
// Most bytes read at once for the tiles of a row.
constexpr std::uint64_t kMaxReadAhead = 256 * 1024;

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

// The bytes to read at once from the record of tile (x, y) at `offset`: up
// to the end of the record of the last tile the render fetches in the row
// when that one follows it, so that one read serves the whole row.
std::size_t ReadAheadLength(const CChartHeader& header, int x, int y, std::uint64_t offset, int tilesAhead)
{
    const auto last = static_cast<int>(std::min<std::uint64_t>(
        std::uint64_t { static_cast<std::uint32_t>(x) } + static_cast<std::uint32_t>(tilesAhead),
        header.WidthTiles() - 1));
    const std::uint64_t lastOffset = header.TileRecordOffset(last, y);
    if (lastOffset <= offset)
        return RecordLength(header, x, y, offset);
    const std::uint64_t end = lastOffset + RecordLength(header, last, y, lastOffset);
    return static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, kMaxReadAhead));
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
    // The record within the file as it was opened, read as the file holds it now.
    const std::size_t length = offset == 0 || offset >= File().Size()
        ? 0
        : static_cast<std::size_t>(
            std::min<std::uint64_t>(RecordLength(Header(), x, y, offset), File().Size() - offset));
    const std::uint8_t* record = nullptr;
    const std::size_t got = length == 0 ? 0
                                        : context.records.View(File(), offset, length,
                                            ReadAheadLength(Header(), x, y, offset, context.tilesAhead), record);
    if (got < length) {
        MarkChanged(); // cut
        FillMissing(out, level);
    } else if (length == 0) {
        std::memset(out, kUnreadableIndex, static_cast<std::size_t>(kTileBytes) >> level);
    } else {
        ReadClassicTile(record, length, out, kTileSize >> level, context.notDecoded);
    }
    return 0;
}
