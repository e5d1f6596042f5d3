#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

class CWebServer_NB;

// Terrain heights from terrarium tiles of the "terrain_tiles" server, kept
// under a cache folder and, up to 100 of them decoded, in memory. A missing
// tile is fetched in the background (at most 5 at a time); once new tiles
// have arrived the store publishes itself on Listener<MZElevationData>, at
// most once per 250 ms, so that its users ask again. User-interface thread.
class MZElevationData {
public:
    static constexpr int kMaxZoom = 12;
    static constexpr std::size_t kMaxTiles = 100;
    static constexpr std::size_t kMaxDownloads = 5;
    static constexpr int kPublishDelayMs = 250;
    // A failed download is tried again by a lookup after this long
    // (monotonic clock: no GPS time or clock setting holds it off).
    static constexpr double kRetryAfterSeconds = 300.0;

    // Arrivals are published together once `publishDelayMs` after the first.
    explicit MZElevationData(std::string cacheFolder, int publishDelayMs = kPublishDelayMs);
    // Aborts the downloads (their completions never run) and stops the
    // publication timer.
    ~MZElevationData();
    MZElevationData(const MZElevationData&) = delete;
    MZElevationData& operator=(const MZElevationData&) = delete;

    // The folder of the program's store in the application data.
    static constexpr const char* kCacheFolderName = "elev";

    // The program's store, on the "elev" folder of the application data;
    // null while there is none.
    static MZElevationData* Shared();
    static MZElevationData& CreateShared();
    static void DestroyShared();

    // The height in metres at a position, bilinear between four pixels, from
    // the finest zoom up to `wantedZoom` (at most 12) whose tiles are at
    // hand. Returns that zoom, or 0 with the height set to kNoHeight when no
    // zoom had them. Missing tiles are requested meanwhile. Latitudes beyond
    // +-80 give 0 m at the wanted zoom.
    int GetElevation(double latitude, double longitude, float& height, int wantedZoom);

    // The zoom whose pixels are about `metresPerPixel` wide at a latitude.
    static int ZoomForResolution(double latitude, double metresPerPixel);

    const std::string& CacheFolder() const { return m_cacheFolder; }
    // Tiles decoded in memory.
    std::size_t TileCount() const { return m_tiles.size(); }

private:
    struct Tile {
        std::uint32_t key = 0;
        std::unique_ptr<float[]> heights;
    };
    using TileList = std::list<Tile>; // most recently used first

    enum class LoadResult { Missing, Bad, Loaded };

    bool PixelHeight(int zoom, int x, int y, float& height);
    const Tile* FindTile(std::uint32_t key);
    LoadResult LoadTileFile(std::uint32_t key, const std::string& path);
    Tile& TakeTileSlot(std::uint32_t key);
    void RetireBadFile(std::uint32_t key, const std::string& path);
    bool IsFailed(std::uint32_t key);
    void Request(std::uint32_t key);
    void download_tile(std::uint32_t key, const std::string& tilePath, const std::string& localFile);
    void OnDownloaded(std::uint32_t key, CWebServer_NB* client, const std::string& localFile, int result);
    void StartWaitingDownloads();
    void SchedulePublication();
    void Publish();
    void ClearTiles();
    std::string LocalFile(std::uint32_t key) const;

    std::string m_cacheFolder;
    std::map<std::uint32_t, CWebServer_NB*> m_inFlight; // owned through m_downloads
    std::set<std::uint32_t> m_pending; // wanted and not yet arrived
    std::map<std::uint32_t, double> m_failed; // key -> monotonic time of the next try
    TileList m_tiles;
    std::unordered_map<std::uint32_t, TileList::iterator> m_tileMap;
    std::uint32_t m_lastKey = 0;
    TileList::iterator m_lastTile;
    bool m_notificationPending = false;
    bool m_startingDownloads = false;
    QTimer m_publishTimer;
    int m_publishDelayMs;
    QObject m_downloads; // parent of every download client
};
