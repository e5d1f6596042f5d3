#pragma once

#include <cstdint>
#include <string>

class QImage;

// Web-Mercator tiles of terrain heights in the "terrarium" encoding: 256 x
// 256 pixels whose red, green and blue give the height in metres.

inline constexpr int kTerrainTileSize = 256;
inline constexpr int kTerrainTilePixels = kTerrainTileSize * kTerrainTileSize;

// World pixel coordinates of a position at a zoom level: x from 0 at 180 W
// eastwards, y from 0 at the top, 256 x 2^zoom pixels around the world.
void TerrainWorldPixel(int zoom, double latitude, double longitude, double& x, double& y);

// Zoom in bits 28 to 31, row in bits 14 to 27, column in bits 0 to 13.
// 0 is no tile (zoom 0 is never asked for).
std::uint32_t TerrainTileKey(int zoom, int column, int row);
int TerrainKeyZoom(std::uint32_t key);
int TerrainKeyColumn(std::uint32_t key);
int TerrainKeyRow(std::uint32_t key);

// "/terrarium/<zoom>/<column>/<row>.png": the path on the tile server and
// under the cache folder.
std::string TerrainTilePath(std::uint32_t key);

// Metres from one pixel; pixels with red at or below 120 carry no data and
// give 0.
float TerrariumHeight(int red, int green, int blue);

// Reads a tile image; a null image when the file cannot be read as an image
// 256 pixels wide.
QImage LoadTerrariumImage(const std::string& path);

// Heights of a tile image, row by row, into kTerrainTilePixels floats. Rows
// the image lacks decode as 0; rows beyond 256 are ignored.
void DecodeTerrariumImage(const QImage& image, float* heights);
