#pragma once

#include "charts/chunks/ChunkCache.h"
#include "charts/chunks/ChunkDownloader.h"
#include "charts/quickchart/QuickChart.h"

#include <memory>

// A chunked chart: its tiles come from decoded chunks of the companion
// chunk file, which is filled from a server on demand.
class CQuickChart3 : public CQuickChart {
public:
    CQuickChart3() = default;
    ~CQuickChart3() override;

    // Drops every decoded chunk; buffers that tile workers hold are freed
    // when they let go.
    void FlushChunkCache() override { m_cache.Flush(); }
    void InvalidateChunk(TileKey chunk) override { m_cache.InvalidateChunk(chunk); }
    bool IsChunkFileWritable() const override;
    // From the chunk after `cursor` (a chunk number, row x columns + column;
    // -1 before the first), the next run of downloaded chunks in one chunk
    // row: the cursor ends on its last chunk and `outline` gets its four
    // corners inset by 50 pixels as (longitude, latitude) pairs. At the end
    // the cursor becomes -1 and the result is false.
    bool NextPresentRun(std::int64_t& cursor, double outline[8]) override;
    // The same for the next chunk partly downloaded (stored, not complete):
    // the cursor ends on it and `outline` gets its inset corners.
    bool NextPartialChunk(std::int64_t& cursor, double outline[8]) override;
    // Sampled: the chunks at the corners and at the centre of the box.
    bool IsAreaPresent(const double box[4]) override;
    CChunkFile* ChunkFile() override { return m_chunkFile.get(); }
    CChunkDownloader* ChunkDownloader() override { return m_downloader.get(); }

    int FetchTile(int x, int y, int level, std::uint8_t* out, RenderContext& context) override;

    const CChunkCache& Cache() const { return m_cache; }

protected:
    bool OpenChunkFile() override;
    // The chart file, or the chunk file written by another program.
    bool FilesChanged() const override;
    void StopWrites() override;

private:
    // The corners of chunks first to last of a chunk row, inset by 50
    // pixels, as (longitude, latitude) pairs.
    void RunOutline(int row, int first, int last, double outline[8]) const;

    std::unique_ptr<CChunkFile> m_chunkFile;
    std::unique_ptr<CChunkDownloader> m_downloader; // of m_chunkFile
    CChunkCache m_cache;
};
