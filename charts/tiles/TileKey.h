#pragma once

#include <cstddef>
#include <functional>
#include <tuple>

// A tile of a tiled picture: its column and row in the grid of its level.
// The tile cache keys its display tiles by zoom level; chunks, the tiles
// of a chunk file's one grid, have level 0. Ordered by level, then row by
// row.
struct TileKey {
    int column = 0;
    int row = 0;
    int level = 0;

    friend bool operator==(const TileKey&, const TileKey&) = default;
    friend bool operator<(const TileKey& a, const TileKey& b)
    {
        return std::tie(a.level, a.row, a.column) < std::tie(b.level, b.row, b.column);
    }
};

// Orders tiles by level, then column by column.
struct TileColumnOrder {
    bool operator()(const TileKey& a, const TileKey& b) const
    {
        return std::tie(a.level, a.column, a.row) < std::tie(b.level, b.column, b.row);
    }
};

template <> struct std::hash<TileKey> {
    std::size_t operator()(const TileKey& key) const noexcept
    {
        const std::hash<int> part;
        return (part(key.column) * 1000003 ^ part(key.row)) * 1000003 ^ part(key.level);
    }
};
