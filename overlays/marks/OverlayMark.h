#pragma once

#include "core/geo/PlaneGeometry.h"
#include "core/serialization/Serializable.h"
#include "core/sync/Syncable.h"
#include "overlays/base/OverlayObject.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <string>

class COverlayRoute;
struct CachedIcon;

// A named position with an icon and a colour: a standalone mark (flag word
// kStandaloneMark) or a waypoint of a route (kRouteWaypoint), which the
// route owns. The mark manager owns standalone marks. Deleting a mark
// keeps it as a tombstone whose contents are cleared (Clear).
//
// A mark with a proximity radius raises an alarm while the boat is within
// that radius: a proximity alarm, or, with an anchor radius too, an anchor
// alarm while the boat is between the two radii (the mark manager watches).
//
// Record in the marks and routes files (one chunk): name, latitude and
// longitude (f64), creation time (f64), link, comment, goto active (u8),
// locked (u8), icon name, colour (4 x f32), anchor and proximity radius
// (f32, metres), the sync part (standalone marks only) and the category.
//
// User-interface thread only.
class COverlayMark final : public COverlayObject, public CSyncable {
public:
    static constexpr std::uint32_t kTypeId = kMarkTypeId;
    static inline const CSerializable::TypeFor<COverlayMark> cType { kTypeId };

    // Made as the mark manager asks: from the default mark, or from the
    // default waypoint while a route is read or a waypoint added.
    COverlayMark();
    // A mark from a template mark with the given name: icon, colour, link,
    // radii, locked, do-not-sync, category (its date and time fields
    // expanded) and flag word.
    COverlayMark(const COverlayMark& source, std::string newName);
    // Made without a template (the default objects themselves).
    struct NoTemplate { };
    explicit COverlayMark(NoTemplate);
    // Publishes SyncableDestroyed, clears the mark as for a deletion and
    // publishes kDeleted, whole.
    ~COverlayMark() override;

    COverlayMark& operator=(const COverlayMark&) = delete;

    // One world point of kind kPoints when the position maps to the chart.
    void Project(ScreenShape& shape, const CChartGeoref& georef) override;
    // The icon with its anchor on the point, or, for the labels "Name" and
    // "Notes", the name or the comment on a rounded box of the colour.
    void Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape) override;
    // A waypoint is visible with its route.
    bool IsVisible() const override;
    // A tap while a route is drawn adds the mark's place to the route;
    // otherwise the mark gets a chart tool. Defined with the chart tools.
    bool OnTap(IOverlayView& view, const OverlayPointer& tap) override;
    // A press gives the mark a chart tool that drags it; while a route is
    // drawn the press pans instead. Defined with the chart tools.
    bool OnPress(IOverlayView& view, const OverlayPointer& press) override;
    // Chosen from a list: the view becomes the one last worked in. Defined
    // with the chart tools.
    bool OnSelect(IOverlayView& view) override;
    // Marks and waypoints offer their action sheet.
    bool OffersMenuAt(IOverlayView& view, const OverlayPointer& press) override;
    // The action sheet of the mark, or of the waypoint with its route's
    // operations; defined with the chart tools.
    void onMenuDown(VT_HWND window) override;

    // Opens the mark's edit dialog (CObjectEditor) at the window's point;
    // isTemplate only for the default mark and waypoint templates.
    void EditMarkProperties(VT_HWND where, const std::function<void(int)>& done, bool isTemplate = false);

    bool Serialize(IOStream& stream) override;
    std::uint32_t GetTypeId() const override { return kTypeId; }
    // The position +- 0.001 degrees.
    bool GrowBounds(CBounds& bounds) const override;
    // Creation date, distance and bearing from the frame's reference; the
    // date alone when the frame is unset (nothing to measure from).
    std::string GetDescription(const CLocalFrame& frame) const override;
    // The "wpt" element, "rtept" for a waypoint; defined with the other GPX
    // writers.
    bool WriteGpxElement(std::FILE* file) const override;

    // Reads or writes the record, with the sync part or without. A record
    // read whole whose position is none (IsStoredPosition: not a number, or
    // off the globe), other than a tombstone's, fails with the stream still
    // readable, so that lists leave it out.
    bool SerializeRecord(IOStream& stream, bool withSync);

    // Sets icon and colour, touches the mark and publishes the change.
    void SetIcon(const std::string& icon, const QColor& newColour);
    // The icon to draw: of the mark's icon name and colour, else of the
    // default icon of waypoints or marks ("default_wp_icon",
    // "default_mark_icon"), else "Flag".
    const CachedIcon& GetIconPixmap();
    // Forgets the icon after a change of icon name or colour.
    void DropIconPixmap() { m_icon = nullptr; }
    // Where the icon or label is drawn, as screen-pixel offsets from the
    // mark's point; empty when nothing is drawn.
    PlaneRect DrawnBox();

    // Empties name, comment, category and link, moves the mark to
    // (999, 999) and disarms its alarm, as for a deletion; a tool editing
    // the mark ends.
    void Clear();

    // Copies what new objects take from a template.
    void CopyTemplate(const COverlayMark& source);

    bool IsWaypoint() const { return route != nullptr; }
    // The alert id of the mark's alarm, one per mark while it lives.
    std::int32_t AlertId() const { return m_alertId; }

    double latitude = 0.0; // degrees
    double longitude = 0.0;
    std::string link; // web link
    COverlayRoute* route = nullptr; // the owner of a waypoint
    bool gotoActive = false; // the navigation target
    bool alarmRaised = false; // its alert is showing
    QColor colour { 255, 0, 0 };
    std::string iconName;
    float anchorRadius = 0.0f; // metres
    float proximityRadius = 0.0f; // metres

private:
    const CachedIcon* m_icon = nullptr;
    unsigned m_iconGeneration = 0;
    std::int32_t m_alertId;
};
