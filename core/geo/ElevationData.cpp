/*
 * Answers terrain heights from tiles held in memory, in a cache folder and on a web server.
 * GetElevation asks PixelHeight for four neighbouring pixels; that tries the memory list, then the
 * local file, and otherwise has Request mark the tile as pending and perhaps start its download.
 * Until the tile is there, a coarser zoom may answer. OnDownloaded loads the finished file into
 * the same list and schedules one delayed notice to the listeners.
 */
#include "core/geo/ElevationData.h"

#include "core/channels/Listener.h"
#include "core/clock/ProgramClock.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/geo/Longitude.h"
#include "core/geo/NoValue.h"
#include "core/geo/TableTrig.h"
#include "core/geo/TerrainTiles.h"
#include "core/web/AutomaticDownload.h"
#include "core/web/Endpoints.h"
#include "core/web/WebServer.h"
#include "platform/Folders.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kEquatorMetres = 40075016.68557844;
constexpr double kMercatorLimit = 85.05112878;
// Beyond this latitude the store answers 0 m without tiles.
constexpr double kPolarLatitude = 80.0;
constexpr double kNever = std::numeric_limits<double>::infinity();

MZElevationData* g_shared = nullptr;

} // namespace

MZElevationData::MZElevationData(std::string cacheFolder, int publishDelayMs)
    : m_cacheFolder(std::move(cacheFolder))
    , m_lastTile(m_tiles.end())
    , m_publishDelayMs(publishDelayMs)
{
    m_publishTimer.setSingleShot(true);
    QObject::connect(&m_publishTimer, &QTimer::timeout, &m_publishTimer, [this] { Publish(); });
}

MZElevationData::~MZElevationData()
{
    ClearTiles();
}

MZElevationData* MZElevationData::Shared()
{
    return g_shared;
}

MZElevationData& MZElevationData::CreateShared()
{
    if (!g_shared)
        g_shared = new MZElevationData(GetAppDataPath(kCacheFolderName));
    return *g_shared;
}

void MZElevationData::DestroyShared()
{
    delete g_shared;
    g_shared = nullptr;
}

int MZElevationData::ZoomForResolution(double latitude, double metresPerPixel)
{
    if (std::fabs(latitude) > kMercatorLimit)
        return 0;
    if (metresPerPixel < 1.0)
        return 20;
    const float v
        = std::log2(TableCosDeg(static_cast<float>(latitude)) * static_cast<float>(kEquatorMetres / metresPerPixel));
    // Written as a negation so that NaN also gives 1. At the equator with 100 m per pixel v is
    // about 18.6, which gives 19 - 8 = 11; just above 9.5 the result is 2.
    if (!(v > 9.5f))
        return 1;
    return static_cast<int>(v + 0.5f) - 8;
}

int MZElevationData::GetElevation(double latitude, double longitude, float& height, int wantedZoom)
{
    height = kNoHeight;
    const int firstZoom = std::min(wantedZoom, kMaxZoom);
    if (firstZoom < 1 || !std::isfinite(latitude) || !std::isfinite(longitude))
        return 0;
    if (std::fabs(latitude) >= kPolarLatitude) {
        height = 0.0f;
        return firstZoom;
    }
    longitude = NormalizedLongitude(longitude);
    // A zoom that misses has also requested its tiles on the way, so the coarser ones are fetched
    // along with the finer.
    for (int zoom = firstZoom; zoom >= 1; --zoom) {
        double x = 0.0;
        double y = 0.0;
        TerrainWorldPixel(zoom, latitude, longitude, x, y);
        const double fx = x - std::floor(x);
        const double fy = y - std::floor(y);
        const int ix = static_cast<int>(x);
        const int iy = static_cast<int>(y);
        // All four are looked up, so that every missing tile is asked for at once.
        float h[4];
        bool found = PixelHeight(zoom, ix, iy, h[0]);
        found &= PixelHeight(zoom, ix + 1, iy, h[1]);
        found &= PixelHeight(zoom, ix, iy + 1, h[2]);
        found &= PixelHeight(zoom, ix + 1, iy + 1, h[3]);
        if (found) {
            height = static_cast<float>(
                (h[0] * (1.0 - fx) + h[1] * fx) * (1.0 - fy) + (h[2] * (1.0 - fx) + h[3] * fx) * fy);
            return zoom;
        }
    }
    return 0;
}

bool MZElevationData::PixelHeight(int zoom, int x, int y, float& height)
{
    // Columns wrap around the antimeridian.
    const int column = (x / kTerrainTileSize) & ((1 << zoom) - 1);
    // At zoom 3 there are 8 columns, so column 8 becomes 8 & 7 = 0. Rows need no wrapping, as
    // latitudes near the poles were answered earlier.
    const std::uint32_t key = TerrainTileKey(zoom, column, y / kTerrainTileSize);
    const Tile* tile = FindTile(key);
    // A pending tile is not looked for on disk at each lookup; OnDownloaded loads its file when
    // the transfer ends.
    if (!tile && !m_pending.count(key) && LoadTileFile(key, LocalFile(key)) == LoadResult::Loaded)
        tile = FindTile(key);
    if (tile) {
        // The height is copied out, as the next lookup may reuse this tile's slot.
        height = tile->heights[(y % kTerrainTileSize) * kTerrainTileSize + x % kTerrainTileSize];
        return true;
    }
    Request(key);
    return false;
}

const MZElevationData::Tile* MZElevationData::FindTile(std::uint32_t key)
{
    // Neighbouring pixels mostly share a tile, so the last one skips the map. Key 0 stands for no
    // last tile and must not be asked for.
    if (key != m_lastKey) {
        const auto found = m_tileMap.find(key);
        if (found == m_tileMap.end())
            return nullptr;
        m_lastKey = key;
        m_lastTile = found->second;
    }
    // The list runs from the latest used tile to the oldest. Splicing keeps iterators valid, so
    // the map and m_lastTile need no update.
    if (m_lastTile != m_tiles.begin())
        m_tiles.splice(m_tiles.begin(), m_tiles, m_lastTile);
    return &*m_lastTile;
}

MZElevationData::LoadResult MZElevationData::LoadTileFile(std::uint32_t key, const std::string& path)
{
    if (!PathExists(path))
        return LoadResult::Missing;
    const QImage image = LoadTerrariumImage(path);
    if (image.isNull()) {
        RetireBadFile(key, path);
        return LoadResult::Bad;
    }
    // The slot is taken only once the image is readable, so a bad file pushes no good tile out.
    DecodeTerrariumImage(image, TakeTileSlot(key).heights.get());
    return LoadResult::Loaded;
}

MZElevationData::Tile& MZElevationData::TakeTileSlot(std::uint32_t key)
{
    if (m_tiles.size() < kMaxTiles) {
        m_tiles.push_front(Tile { key, std::make_unique<float[]>(kTerrainTilePixels) });
    } else {
        const TileList::iterator oldest = std::prev(m_tiles.end());
        // The old key must leave both the map and m_lastKey before the slot is reused, or FindTile
        // would return the new tile's heights for it.
        m_tileMap.erase(oldest->key);
        if (m_lastKey == oldest->key)
            m_lastKey = 0;
        oldest->key = key;
        m_tiles.splice(m_tiles.begin(), m_tiles, oldest);
    }
    m_tileMap[key] = m_tiles.begin();
    return m_tiles.front();
}

// A file that is not a tile is kept once as "<file>.bad"; a second bad one
// is deleted and its tile given up for this run.
void MZElevationData::RetireBadFile(std::uint32_t key, const std::string& path)
{
    const std::string bad = path + ".bad";
    if (PathExists(bad) || !MoveFileOrCopy(path, bad)) {
        std::remove(path.c_str());
        // An infinite retry time keeps IsFailed true until ClearTiles. After a first bad file no
        // such entry is made, so the tile can be downloaded again.
        m_failed[key] = kNever;
    }
}

bool MZElevationData::IsFailed(std::uint32_t key)
{
    const auto failed = m_failed.find(key);
    if (failed == m_failed.end())
        return false;
    if (MonotonicNow() < failed->second)
        return true;
    // StartWaitingDownloads passes over keys in m_failed whatever their time, so a failed tile is
    // tried again only after a lookup has removed its expired entry here.
    m_failed.erase(failed);
    return false;
}

void MZElevationData::Request(std::uint32_t key)
{
    if (!AutomaticDownload() || IsFailed(key))
        return;
    // Noted even when all download slots are taken; StartWaitingDownloads picks it up when one is
    // free.
    m_pending.insert(key);
    if (!m_inFlight.count(key) && m_inFlight.size() < kMaxDownloads)
        download_tile(key, TerrainTilePath(key), LocalFile(key));
}

void MZElevationData::download_tile(std::uint32_t key, const std::string& tilePath, const std::string& localFile)
{
    CreateDirectoryRecursive(GetFolder(localFile));
    const WebEndpoint server = GetEndpoint(WebService::TerrainTiles);
    auto* client = new CWebServer_NB(server.host, server.https, server.port);
    client->setParent(&m_downloads);
    // Entered before the transfer starts, because a download that fails at once runs OnDownloaded
    // inside GetToFile, and that must find the entry to erase.
    m_inFlight[key] = client;
    client->GetToFile(tilePath, localFile,
        [this, key, client, localFile](int result) { OnDownloaded(key, client, localFile, result); });
}

void MZElevationData::OnDownloaded(std::uint32_t key, CWebServer_NB* client, const std::string& localFile, int result)
{
    // Frees the slot first, so that the walk below can fill it, even with the same key after a bad
    // file.
    m_inFlight.erase(key);
    if (result < 1) {
        m_failed[key] = MonotonicNow() + kRetryAfterSeconds;
    } else if (LoadTileFile(key, localFile) == LoadResult::Loaded) {
        m_pending.erase(key);
        SchedulePublication();
    }
    StartWaitingDownloads();
    // Deleted later, as this runs inside the client's own callback.
    client->deleteLater();
}

// Pending tiles in ascending key order, while fewer than 5 downloads run. A
// download that fails at once comes back here; the outer walk goes on.
void MZElevationData::StartWaitingDownloads()
{
    if (m_startingDownloads)
        return;
    m_startingDownloads = true;
    bool started = true;
    while (started && m_inFlight.size() < kMaxDownloads) {
        started = false;
        for (const std::uint32_t key : m_pending) {
            if (!m_inFlight.count(key) && !m_failed.count(key)) {
                download_tile(key, TerrainTilePath(key), LocalFile(key));
                started = true;
                // The call may have changed m_pending through OnDownloaded, so the iterator is
                // given up and the walk starts afresh.
                break;
            }
        }
    }
    m_startingDownloads = false;
}

void MZElevationData::SchedulePublication()
{
    // Further tiles join the notice already due. The timer is not restarted, so a steady stream of
    // tiles cannot put it off.
    if (m_notificationPending)
        return;
    m_notificationPending = true;
    m_publishTimer.start(m_publishDelayMs);
}

void MZElevationData::Publish()
{
    // Cleared before the listeners run, so a tile loaded during their calls gets a notice of its
    // own.
    m_notificationPending = false;
    Listener<MZElevationData>::Publish(*this);
}

void MZElevationData::ClearTiles()
{
    m_publishTimer.stop();
    m_notificationPending = false;
    // Deleting a client aborts its transfer without calling its completion.
    const QObjectList clients = m_downloads.children();
    // Goes through a copy of the child list, since each deleted client removes itself from its
    // parent's.
    qDeleteAll(clients);
    m_inFlight.clear();
    m_pending.clear();
    m_failed.clear();
    m_tileMap.clear();
    m_tiles.clear();
    m_lastKey = 0;
    m_lastTile = m_tiles.end();
}

std::string MZElevationData::LocalFile(std::uint32_t key) const
{
    return m_cacheFolder + TerrainTilePath(key);
}
