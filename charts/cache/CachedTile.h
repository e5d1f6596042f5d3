#pragma once

#include "charts/tiles/TileKey.h"
#include "charts/tiles/VisibleTiles.h"

#include <QImage>
#include <QPixmap>

#include <cstdint>

// One cached 256 x 256 display tile. A tile belongs to one thread at a
// time: the user-interface thread while it is in the tile list, a worker
// while it is queued or rendering (handed over under the pool and
// done-list mutexes).
struct CachedTile {
    static constexpr int kSize = kDisplayTileSize;
    static constexpr int kFreeLevel = -999;

    enum State : int {
        kReady = 0, // or free
        kWaiting = 1, // a chunk it needs is being downloaded
        kArrived = 2, // that chunk arrived: render again
    };

    TileKey key { 0, 0, kFreeLevel }; // display tile of its zoom level
    int state = kReady;
    std::uint32_t missing = 0; // largest detail-level gap met when rendered
    QImage image; // 256 x 256 RGB32, made on first render and rendered into again
    QPixmap pixmap; // made from the image at first draw, dropped before the next render
    bool converted = false;
    // The cache's count of processed chunk arrivals when the tile was queued.
    unsigned arrivalsSeen = 0;

    bool IsFree() const { return key.level == kFreeLevel; }
    void Free()
    {
        key.level = kFreeLevel;
        state = kReady;
    }
    // Top-left corner in display pixels of its level.
    double X() const { return static_cast<double>(key.column) * kSize; }
    double Y() const { return static_cast<double>(key.row) * kSize; }
};
