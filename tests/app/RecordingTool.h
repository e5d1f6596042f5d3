#pragma once

// A chart tool of the tests that records what is asked of it.

#include "overlays/base/OverlayTool.h"

#include <vector>

namespace ostrel::test {

class RecordingTool final : public COverlayTool {
public:
    explicit RecordingTool(const IOverlayView& view)
        : COverlayTool(view)
    { }

    void OpenActionSheet() override { ++sheetsOpened; }
    COverlayObject* EditedObject() const override { return nullptr; }
    void Place(QPainter&, const ScreenShape&) override { }
    void Drag(double x, double y) override { drags.push_back({ x, y }); }

    // The drags added up.
    PlanePoint Dragged() const
    {
        PlanePoint sum { 0.0, 0.0 };
        for (const PlanePoint& drag : drags) {
            sum.x += drag.x;
            sum.y += drag.y;
        }
        return sum;
    }

    int sheetsOpened = 0;
    std::vector<PlanePoint> drags;
};

} // namespace ostrel::test
