/*
 * Turns an object's world points into screen points for painting and tap tests. ComputeBounds must
 * follow a change of the world points, because Project culls by those bounds before it fills the
 * screen points that HitTest reads.
 */
#include "overlays/base/ScreenShape.h"

#include "overlays/base/ScreenTransform.h"

#include <algorithm>

void ScreenShape::Clear()
{
    worldPoints.clear();
    screenPoints.clear();
    kind = kNone;
    pointLimit = 0;
    iconBox = { 0.0, 0.0, 0.0, 0.0 };
    x0 = y0 = x1 = y1 = kNoBound;
}

void ScreenShape::ComputeBounds()
{
    if (worldPoints.empty()) {
        x0 = y0 = x1 = y1 = 0.0;
        return;
    }
    x0 = y0 = kNoBound;
    x1 = y1 = -2147483648.0;
    for (const PlanePoint& point : worldPoints) {
        x0 = std::min(x0, point.x);
        y0 = std::min(y0, point.y);
        x1 = std::max(x1, point.x);
        y1 = std::max(y1, point.y);
    }
}

bool ScreenShape::Project(const ScreenTransform& transform)
{
    if (!RectsOverlap({ x0, y0, x1, y1 }, transform.visible))
        return kind == kEverywhere;
    // Points already computed are reused without a look at the transform, so after a pan or zoom
    // InvalidateScreenPoints has to come first.
    if (!screenPoints.empty())
        return true;
    screenPoints.reserve(worldPoints.size());
    for (const PlanePoint& point : worldPoints)
        screenPoints.push_back(transform.WorldToScreen(point.x, point.y));
    return true;
}

bool ScreenShape::HitTest(float x, float y, float squaredRadius, bool inIconBox) const
{
    switch (kind) {
    case kPoints: {
        // The limit may exceed the list: limit 5 with 2 points tests 2.
        const std::size_t count = std::min<std::size_t>(pointLimit, screenPoints.size());
        for (std::size_t i = 0; i < count; ++i) {
            const float dx = static_cast<float>(screenPoints[i].x) - x;
            const float dy = static_cast<float>(screenPoints[i].y) - y;
            if (dx * dx + dy * dy < squaredRadius)
                return true;
        }
        // A point limit of 0 also rules out the icon box, and the check keeps front() from being
        // called on an empty list.
        if (count == 0 || !inIconBox)
            return false;
        const PlanePoint& first = screenPoints.front();
        return x >= first.x + iconBox.left && x <= first.x + iconBox.right && y >= first.y + iconBox.top
            && y <= first.y + iconBox.bottom;
    }
    case kPolyline:
        return PointNearPolylineF(screenPoints, x, y, squaredRadius);
    case kEverywhere:
        return true;
    default:
        return false;
    }
}
