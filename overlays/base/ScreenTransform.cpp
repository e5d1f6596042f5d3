/*
 * Converts between world and screen pixels by an origin and a scale, and moves that origin in
 * rounded steps. GridOrigin picks the grid by level but computes with scale, so both must be set
 * consistently before the origin is moved.
 */
#include "overlays/base/ScreenTransform.h"

#include <cmath>

namespace {

// A new origin coordinate for `world` shown at `screen`, rounded half away
// from zero onto the grid of the level.
double GridOrigin(std::int32_t level, double scale, double world, double screen)
{
    // Rounds in screen pixels, then scales back: at scale 0.5, world 101 at screen 0 gives 50.5,
    // rounded to 51, so the origin is 102.
    if (level > 0)
        return std::round(scale * world - screen) / scale;
    return std::round(world - screen / scale);
}

} // namespace

PlanePoint ScreenTransform::WorldToScreen(double worldX, double worldY) const
{
    return { (worldX - originX) * scale, (worldY - originY) * scale };
}

PlanePoint ScreenTransform::ScreenToWorld(double screenX, double screenY) const
{
    return { screenX / scale + originX, screenY / scale + originY };
}

PlaneRect ScreenTransform::ScreenRectToWorld(const PlaneRect& screen) const
{
    const PlanePoint topLeft = ScreenToWorld(screen.left, screen.top);
    const PlanePoint bottomRight = ScreenToWorld(screen.right, screen.bottom);
    return { topLeft.x, topLeft.y, bottomRight.x, bottomRight.y };
}

void ScreenTransform::SetOrigin(double screenX, double screenY, double worldX, double worldY)
{
    originX = GridOrigin(level, scale, worldX, screenX);
    originY = GridOrigin(level, scale, worldY, screenY);
}

void ScreenTransform::SnapOrigin(double& dx, double& dy)
{
    const double newX = GridOrigin(level, scale, originX, dx);
    const double newY = GridOrigin(level, scale, originY, dy);
    // Uses the old origin, so it precedes the assignments. At scale 1, origin 100 and dx 10.4, the
    // new origin is 90 and dx becomes 10.
    dx = (originX - newX) * scale;
    dy = (originY - newY) * scale;
    originX = newX;
    originY = newY;
}
