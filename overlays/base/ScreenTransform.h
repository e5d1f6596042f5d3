#pragma once

#include "core/geo/PlaneGeometry.h"

#include <cstdint>

// The mapping of one chart view between world coordinates (chart pixels at
// full resolution) and screen coordinates (view pixels). The chart view
// owns one, sets its zoom step, scale and visible rectangle itself and moves
// its origin with SetOrigin and SnapOrigin.
class ScreenTransform {
public:
    // The chart view's zoom level: one world unit shows as 2^-level screen
    // pixels. Above 0 (zoomed out) the origin stays on the screen-pixel
    // grid; at 0 or below it stays on whole world units.
    std::int32_t level = 0;
    double scale = 1.0; // screen pixels per world unit
    double originX = 0.0; // world coordinate shown at screen pixel (0, 0)
    double originY = 0.0;
    PlaneRect visible { 0.0, 0.0, 0.0, 0.0 }; // visible area in world units

    PlanePoint WorldToScreen(double worldX, double worldY) const;
    PlanePoint ScreenToWorld(double screenX, double screenY) const;
    // Both corners of a screen rectangle in world units.
    PlaneRect ScreenRectToWorld(const PlaneRect& screen) const;

    // Places the world point at the screen point, on the grid of the level.
    void SetOrigin(double screenX, double screenY, double worldX, double worldY);

    // Pans the content by a screen offset snapped to the grid of the level;
    // dx and dy become the offset actually applied, in screen pixels.
    void SnapOrigin(double& dx, double& dy);
};
