#pragma once

#include "core/channels/Listener.h"
#include "core/geo/ElevationData.h"
#include "core/geo/LocalFrame.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/base/OverlayTool.h"

#include <string>

class CQuickChartView;

// The tool of a mark or route waypoint: drags it, and labels it with its
// name, the distance and bearing from its reference, the distance along
// the route and the terrain height. The reference of a waypoint is the
// waypoint before it (for the first, the one after, the bearing turned
// round); of a standalone mark, the own ship while it has a fix.
class CMarkTool final : public COverlayTool, public Listener<CDataGPSPosition>, public Listener<MZElevationData> {
public:
    // Names longer than this are cut to kShortenedName characters and "...".
    static constexpr std::size_t kLongestName = 30;
    static constexpr std::size_t kShortenedName = 28;

    CMarkTool(CQuickChartView& view, COverlayMark& mark);

    using COverlayTool::OnUpdate;
    // Own-ship fixes: the reference of a standalone mark.
    void OnUpdate(CDataGPSPosition& fix) override;
    // Terrain tiles arrived: the height may be known now.
    void OnUpdate(MZElevationData& elevation) override;

    void OpenActionSheet() override;
    void Place(QPainter& painter, const ScreenShape& shape) override;
    void UpdateInfo() override;
    void Drag(double x, double y) override;
    COverlayMark* EditedMark() const override { return &m_mark; }
    COverlayObject* EditedObject() const override;

    // The label without the item: name, distance and bearing or position,
    // distance from the route's start and height.
    std::string BuildLabel();

protected:
    bool EndsWith(const COverlayObject& object) const override;

private:
    bool IsLocked() const;
    void SetReferenceFrame(double latitude, double longitude);
    void PutMarkIntoFrame();

    CQuickChartView& m_chartView;
    COverlayMark& m_mark;
    CLocalFrame m_frame; // around the reference
    bool m_hasReference = false;
    PlanePoint m_reference { 0.0, 0.0 }; // metres east and north in the frame
    PlanePoint m_markPoint { 0.0, 0.0 };
    bool m_reversed = false; // the reference is the next waypoint
};
