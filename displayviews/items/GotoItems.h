#pragma once

#include "core/channels/Listener.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/ItemKinds.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/marks/GotoMark.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <string>

class CActionSheetMenu;

// The items that show the navigation target: the mark steered for, alone or
// as the waypoint of the followed route. Each text item recomputes caption
// and value from every navigation publication of the mark manager (some
// also from the own ship's motion) and carries the navigation menu, which
// starts, reverses and ends navigation. The arrow is in GotoArrow.h.
//
// User-interface thread only.
namespace NDisplayGoto {

// Adds the navigation entries: "Goto Mark...", "Follow Route...", then
// "Reverse Route" while a route is followed and "Cancel Navigation" while
// there is a target.
void AddMenus(CActionSheetMenu& menu, VT_HWND window);
// A menu of the visible marks (at most 8) nearest the own ship, nearest
// first, each starting a goto; without marks a message says so.
void GotoNearbyMark(VT_HWND window);
// The same with the visible routes (at most 6), each followed when chosen.
void FollowNearbyRoute(VT_HWND window);

// "%d°" of the turn from `direction` to `bearing` (degrees), brought into
// -180..180: "<" in front for a turn to the left, ">" after otherwise.
std::string FormatTurn(float bearing, float direction);

// A text item that opens the navigation menu.
class CGotoTextItemWithMenu : public CDisplayView::CItemText {
public:
    CGotoTextItemWithMenu(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);

    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
};

// A goto text item listening to the navigation: shows its caption at
// creation and formats every publication.
class CGotoTextItem : public CGotoTextItemWithMenu, public Listener<CDataGotoMark> {
public:
    CGotoTextItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const std::string& caption,
        const std::string& detail = {});

protected:
    // Without a target: the caption, when given, and an empty value; true
    // then.
    bool EmptyWithoutTarget(const CDataGotoMark& navigation, const char* caption = nullptr);
    // Before a fix has measured the way to the target: the caption, when
    // given, and an empty value; true then.
    bool EmptyUnmeasured(const CDataGotoMark& navigation, const std::string& caption = {});
};

// "Dist: <target>" / distance unit; the distance to the target.
class Distance final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 22;
    Distance(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "<target> bears" / "°T" or "°M"; the bearing to the target.
class Bearing final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 23;
    Bearing(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "Turn to <target>"; the turn from the own ship's direction to the
// bearing, at every direction publication.
class Angle final : public CGotoTextItem, public Listener<CDataSpeedDirection> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 24;
    Angle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
    void OnUpdate(CDataSpeedDirection& motion) override;

private:
    // Of the last navigation; kNoAngle for none.
    float m_bearing = kNoAngle;
};

// "X-Track" / distance unit; "<" and the distance left of the leg, the
// distance and ">" right of it.
class CrossTrack final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 25;
    CrossTrack(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "Time: <target>"; the time to the target at the velocity made good.
class EstTimeToGo final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 57;
    EstTimeToGo(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "ETA: <target>"; the clock time of arrival at the target.
class EstTimeOfArrival final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 58;
    EstTimeOfArrival(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "Dist: <end>" / distance unit; the distance to the end of the route (the
// target when going to a mark).
class DistanceToEnd final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 59;
    DistanceToEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "Time: <end>"; the time to the end of the route.
class EstTimeToEnd final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 60;
    EstTimeToEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "ETA: <end>"; the clock time of arrival at the end of the route.
class ETAatEnd final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 61;
    ETAatEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "VMG // Leg" / speed unit at creation; the own ship's speed along the leg.
class VMGParallelLeg final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 62;
    VMGParallelLeg(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "VMG to WP" / speed unit at creation; the own ship's speed towards the
// target.
class VMGtoMark final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 63;
    VMGtoMark(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "Turn After WP"; the turn from the own ship's direction towards the
// waypoint after the target. Within 5 m of that waypoint the value stays.
class NextTurn final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 64;
    NextTurn(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "Waypoint"; the target's name.
class WaypointName final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 66;
    WaypointName(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// "% Along Route"; how much of the followed route lies behind the own ship.
class PercentageToEnd final : public CGotoTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 114;
    PercentageToEnd(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

// The target and the waypoints after it, a line each with its distance
// and name and a line with its comment in brackets, about six lines; "?"
// when the target is on none of the followed route's legs. No menu.
class ComingUp final : public CDisplayView::CItemMultilineText, public Listener<CDataGotoMark> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 97;
    static constexpr int kMaxLines = 6;
    ComingUp(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGotoMark& navigation) override;
};

class Distance::CSettings final : public CKindSettings<Distance> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class Bearing::CSettings final : public CKindSettings<Bearing> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class Angle::CSettings final : public CKindSettings<Angle> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class CrossTrack::CSettings final : public CKindSettings<CrossTrack> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class EstTimeToGo::CSettings final : public CKindSettings<EstTimeToGo> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class EstTimeOfArrival::CSettings final : public CKindSettings<EstTimeOfArrival> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class DistanceToEnd::CSettings final : public CKindSettings<DistanceToEnd> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class EstTimeToEnd::CSettings final : public CKindSettings<EstTimeToEnd> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class ETAatEnd::CSettings final : public CKindSettings<ETAatEnd> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class VMGParallelLeg::CSettings final : public CKindSettings<VMGParallelLeg> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class VMGtoMark::CSettings final : public CKindSettings<VMGtoMark> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class NextTurn::CSettings final : public CKindSettings<NextTurn> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class WaypointName::CSettings final : public CKindSettings<WaypointName> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class PercentageToEnd::CSettings final : public CKindSettings<PercentageToEnd> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class ComingUp::CSettings final : public CKindSettings<ComingUp> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

} // namespace NDisplayGoto
