/*
 * Serves the tiles of a chunked chart and tells which of its parts are downloaded. A fetch borrows
 * a decoded chunk from the cache, reports through the render context when it is coarser than
 * wanted, and copies one tile's rows out of it. The area queries look chunks up in the chunk
 * file's index and convert between chunk edges and positions with the base class's georeference.
 * All of this rests on OpenChunkFile having succeeded: without a chunk file a fetch returns 1 and
 * the queries return false.
 */
#include "charts/quickchart/QuickChart3.h"

#include "charts/codec/BitReverse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kRunInset = 50;

} // namespace

CQuickChart3::~CQuickChart3()
{
    m_cache.Flush();
    // The downloader was built on a reference to the chunk file, so it has to go first.
    m_downloader.reset();
    m_chunkFile.reset();
}

bool CQuickChart3::OpenChunkFile()
{
    if (!IsOpen())
        return false;
    // The chunk grid is derived from the chart header's tile counts, which is why the chart must
    // be open by now. The members are set only once the file proves usable, so a failure leaves
    // both null.
    auto file = std::make_unique<CChunkFile>(
        ChunkFilePathForChart(FileName()), 0, ChunkGrid::OfChart(Header().WidthTiles(), Header().HeightTiles()));
    if (file->File().GetMode() == SplitFile::kClosed)
        return false;
    m_chunkFile = std::move(file);
    m_downloader = std::make_unique<CChunkDownloader>(*m_chunkFile);
    return true;
}

bool CQuickChart3::IsChunkFileWritable() const
{
    return m_chunkFile && m_chunkFile->File().IsWritable();
}

bool CQuickChart3::FilesChanged() const
{
    return CQuickChart::FilesChanged() || (m_chunkFile && m_chunkFile->File().WrittenElsewhere());
}

void CQuickChart3::StopWrites()
{
    if (m_chunkFile)
        m_chunkFile->File().StopWrites();
}

int CQuickChart3::FetchTile(int x, int y, int level, std::uint8_t* out, RenderContext& context)
{
    if (!m_chunkFile)
        return 1;
    // Tested before the change check, so tiles beyond the grid stay plainly blank even on a
    // changed chart.
    if (FillTileOutsideGrid(x, y, level, out))
        return 0;
    if (HasChangedOnDisk()) {
        FillMissing(out, level);
        return 0;
    }
    const int row = y / kChunkTiles;
    const int column = x / kChunkTiles;
    // The buffer is held for this worker until the Release below; a return added in between would
    // have to release it too.
    ChunkBuffer* buffer = m_cache.GetCachedChunk(ChunkKey(row, column), level, *m_chunkFile, context.readBuffer);
    // Measured against the level asked for: the buffer may have been decoded
    // finer for an earlier request.
    const auto wanted = static_cast<std::uint32_t>(level);
    // A higher level is coarser: with level 1 wanted and level 3 present the gap is 2. The tile is
    // still drawn from what is there, whatever the callback returns.
    if (buffer->presentLevel > wanted) {
        context.largestLevelGap = std::max(context.largestLevelGap, buffer->presentLevel - wanted);
        if (context.missingChunk)
            context.missingChunk(
                context.argument, m_chunkFile.get(), row, column, static_cast<int>(buffer->presentLevel), level);
    }
    // A chunk's pixel rows are interleaved between its tile rows in bit-reversed order. Tile row 1
    // (0001) starts at pixel row 8 (1000), and its next rows follow kChunkTiles apart. A coarser
    // level halves the number of rows, not their width, so level 2 copies a quarter of them.
    const int firstRow = static_cast<int>(ReverseBits(static_cast<std::uint32_t>(y & 15), 4));
    const std::uint8_t* source = buffer->image.get() + (x & 15) * kTileSize;
    for (int k = 0; k < (kTileSize >> level); ++k)
        std::memcpy(
            out + k * kTileSize, source + static_cast<std::size_t>(firstRow + kChunkTiles * k) * kChunkSize, kTileSize);
    m_cache.Release(buffer);
    return 0;
}

bool CQuickChart3::NextPresentRun(std::int64_t& cursor, double outline[8])
{
    // Here the cursor is left untouched, unlike at the end of the grid, so callers should go by
    // the result.
    if (!m_chunkFile || !m_chunkFile->HasHeader())
        return false;
    const std::int64_t columns = m_chunkFile->Columns();
    const std::int64_t total = columns * m_chunkFile->Rows();
    std::int64_t chunk = cursor + 1;
    while (chunk < total
        && !m_chunkFile->IsChunkPresent(static_cast<int>(chunk / columns), static_cast<int>(chunk % columns)))
        ++chunk;
    if (chunk >= total) {
        cursor = -1;
        return false;
    }
    const int row = static_cast<int>(chunk / columns);
    const int first = static_cast<int>(chunk % columns);
    int last = first;
    // A run stops at the end of its row. With 4 columns and chunks 2 to 5 present, a cursor of -1
    // yields 2 to 3, and the next call yields 4 to 5.
    while (last + 1 < columns && m_chunkFile->IsChunkPresent(row, last + 1))
        ++last;
    cursor = std::int64_t { row } * columns + last;
    RunOutline(row, first, last, outline);
    return true;
}

bool CQuickChart3::NextPartialChunk(std::int64_t& cursor, double outline[8])
{
    if (!m_chunkFile || !m_chunkFile->HasHeader())
        return false;
    const std::int64_t columns = m_chunkFile->Columns();
    const std::int64_t total = columns * m_chunkFile->Rows();
    for (std::int64_t chunk = cursor + 1; chunk < total; ++chunk) {
        const int row = static_cast<int>(chunk / columns);
        const int column = static_cast<int>(chunk % columns);
        // An index entry shows that the chunk was begun, and failing the presence test that it is
        // incomplete.
        if (m_chunkFile->ReadIndexEntry(row, column) != kAbsentChunk && !m_chunkFile->IsChunkPresent(row, column)) {
            cursor = chunk;
            RunOutline(row, column, column, outline);
            return true;
        }
    }
    cursor = -1;
    return false;
}

void CQuickChart3::RunOutline(int row, int first, int last, double outline[8]) const
{
    const double left = first * kChunkSize + kRunInset;
    const double right = last * kChunkSize + kChunkSize - kRunInset;
    const double top = row * kChunkSize + kRunInset;
    const double bottom = row * kChunkSize + kChunkSize - kRunInset;
    const double corners[4][2] = { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
    // PixelToLatLong gives the latitude first, so it goes to the odd slot and the longitude to the
    // even one.
    for (int i = 0; i < 4; ++i)
        PixelToLatLong(corners[i][0], corners[i][1], outline[2 * i + 1], outline[2 * i]);
}

bool CQuickChart3::IsAreaPresent(const double box[4])
{
    if (!m_chunkFile || !m_chunkFile->HasHeader())
        return false;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // All four corners are converted, because two opposite ones need not bound the box in chart
    // pixels when the chart is turned or curved.
    for (int i = 0; i < 2; ++i) {
        for (int j = 2; j < 4; ++j) {
            double x = 0;
            double y = 0;
            LatLongToPixel(box[j], box[i], x, y);
            if (!std::isfinite(x) || !std::isfinite(y))
                return false; // the box has no place on the chart
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    const double lastRow = static_cast<double>(m_chunkFile->Rows()) - 1;
    const double lastColumn = static_cast<double>(m_chunkFile->Columns()) - 1;
    const auto chunkOf = [](double pixel, double last) {
        // Clamped while still a double, so a far-off pixel cannot overflow the int. Pixel -30
        // floors to chunk -1 and becomes 0; the inner max keeps the bounds in order for an empty
        // grid.
        return static_cast<int>(std::clamp(std::floor(pixel / kChunkSize), 0.0, std::max(last, 0.0)));
    };
    const int r0 = chunkOf(minY, lastRow);
    const int r1 = chunkOf(maxY, lastRow);
    const int c0 = chunkOf(minX, lastColumn);
    const int c1 = chunkOf(maxX, lastColumn);
    return m_chunkFile->IsChunkPresent(r0, c0) && m_chunkFile->IsChunkPresent(r0, c1)
        && m_chunkFile->IsChunkPresent(r1, c0) && m_chunkFile->IsChunkPresent(r1, c1)
        && m_chunkFile->IsChunkPresent((r0 + r1) / 2, (c0 + c1) / 2);
}
