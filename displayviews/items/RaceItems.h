#pragma once

#include "core/channels/Listener.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/units/Units.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/ItemKinds.h"
#include "instruments/ownship/OwnShipData.h"
#include "instruments/race/DistanceToStart.h"
#include "instruments/race/StartData.h"
#include "instruments/wind/TrueWind.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <string>

// The race start items: the time to the start, the distance to the start
// line and how early or late the boat would reach it, the buttons that ping
// the line's ends and start the countdown, and the items that relate the
// boat's course, heading, speed, the true wind and the start line to the
// course axis. The timer items and buttons open the start timer's dialog
// from their menu, the axis items the course axis dialog. The data lives in
// instruments/race; the items only read and format it, apart from the
// buttons, which store and publish it.
//
// User-interface thread only.
namespace NDisplayRace {

// A text item whose menu opens the start timer's dialog.
class CTimerItem : public CDisplayView::CItemText {
public:
    CTimerItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);

    // "Timer Settings".
    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
};

// A labelled button whose menu opens the start timer's dialog.
class CTimerButton : public CDisplayView::CItemButton {
public:
    CTimerButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const std::string& label);

    // "Timer Settings".
    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
};

// A text item captioned with the course axis: the caption is rebuilt when
// the axis differs from the one it was built for, checked at creation (by
// its settings) and at every units or start line publication. Its menu
// opens the course axis dialog.
class CAxisTextItem : public CDisplayView::CItemText, public Listener<CUnits>, public Listener<CDataStartLine> {
public:
    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
    void OnUpdate(CUnits& units) override;
    void OnUpdate(CDataStartLine& line) override;

    // Rebuilds the caption for a changed axis.
    virtual void UpdateAxis();

protected:
    // The caption is the prefix followed by the axis, with the detail.
    CAxisTextItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, std::string captionPrefix,
        std::string detail = {});

    // Rebuilds the caption when the axis changed since it was built; true
    // then.
    bool RefreshCaption();
    // The signed angle from the axis to `angle` (degrees), "+008" or
    // "-012"; "---" when not valid. Then UpdateAxis.
    void ShowAngleFromAxis(float angle, bool valid);

    // The course axis of the caption, and its text.
    float Axis() const { return m_axis; }
    const std::string& AxisText() const { return m_axisText; }

private:
    virtual std::string Caption() const;

    const std::string m_captionPrefix;
    const std::string m_detail;
    float m_axis = kNoAngle; // none: the first check builds the caption
    std::string m_axisText;
};

// The settings of an axis item, which builds the caption of a new item.
template <class Item> class CAxisKindSettings : public CKindSettings<Item> {
public:
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override
    {
        Item* item = new Item(*this, pageWindow);
        item->UpdateAxis();
        return item;
    }
};

// "Time till start" until the timer first changes, then "Time to start"
// with the time left, or "Time since start" with "+" and the time passed;
// "---" without a start time. Refreshed every second and at every start
// timer publication.
class DisplayStartTimer final : public CTimerItem, public Listener<CDataStartTimer>, public CHeartbeat::Counter {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 84;
    DisplayStartTimer(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    using CHeartbeat::Counter::OnUpdate;
    void OnUpdate(CDataStartTimer& timer) override;
    void OnHeartbeat() override;

private:
    enum class Shown { NoStart, Countdown, Passed };
    void Refresh(const CDataStartTimer& timer);

    Shown m_shown = Shown::Countdown;
};

// "Distance to Line" / distance unit; the signed distance to the start
// line, empty while there is none.
class DisplayStartDistance final : public CTimerItem, public Listener<CDataDistanceToStart> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 89;
    DisplayStartDistance(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataDistanceToStart& distance) override;
};

// "ETA Early/Late", then "Early (s)" with the negative seconds or "Late (s)"
// with "+" and the seconds; empty while there is no estimate.
class DisplayStartEarly final : public CTimerItem, public Listener<CDataDistanceToStart> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 90;
    DisplayStartEarly(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataDistanceToStart& distance) override;
};

// Stores the own ship's position as one end of the start line, publishes
// the line and saves it. Without a fix nothing changes and the status line
// says so.
class CPingButton : public CTimerButton {
public:
    void OnClick() override;

protected:
    CPingButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const std::string& label,
        double CDataStartLine::*latitude, double CDataStartLine::*longitude);

private:
    double CDataStartLine::*const m_latitude;
    double CDataStartLine::*const m_longitude;
};

// "Ping Right": the right end of the start line.
class DisplayStartPingRight final : public CPingButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 91;
    DisplayStartPingRight(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
};

// "Ping Left": the left end of the start line.
class DisplayStartPingLeft final : public CPingButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 92;
    DisplayStartPingLeft(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
};

// "Start": the start falls the countdown period from now; the timer is
// published and saved.
class DisplayStartCountdown final : public CTimerButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 93;
    DisplayStartCountdown(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

// "True Wind vs <axis>"; the true wind direction from the axis.
class TrueWind_from_axis final : public Listener<CDataTrueWind>, public CAxisTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 105;
    TrueWind_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    using CAxisTextItem::OnUpdate;
    void OnUpdate(CDataTrueWind& wind) override;
};

// "Heading vs <axis>"; the compass heading from the axis, "---" without.
class Heading_from_axis final : public Listener<CDataSpeedDirection>, public CAxisTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 106;
    Heading_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    using CAxisTextItem::OnUpdate;
    void OnUpdate(CDataSpeedDirection& motion) override;
};

// "Start Line vs <axis>"; which end of the start line lies further along
// the axis and by how much, with the angle from square to the axis:
// "<24.5 m<10°" when the left end does, ">24.5 m>10°" when the right end
// does. "---" for a line shorter than 5 m or longer than 10 km; an end not
// set leaves the value as it was.
class Line_Bias_from_axis final : public CAxisTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 107;
    Line_Bias_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void UpdateAxis() override;
};

// "Start Line vs True Wind"; which end of the start line lies further
// upwind and by how much, with the angle of the wind from square to the
// line: "<12.3 m<5°" when the left end does, ">12.3 m>5°" when the right
// end does. "---" without a usable line.
class Line_Bias_from_wind final : public CDisplayView::CItemText,
                                  public Listener<CDataTrueWind>,
                                  public Listener<CDataStartLine> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 108;
    Line_Bias_from_wind(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataTrueWind& wind) override;
    void OnUpdate(CDataStartLine& line) override;

private:
    double m_lineEast = 0.0; // metres of the left end from the right end
    double m_lineNorth = 0.0;
    float m_squareWind = kNoAngle; // degrees; none without a usable line
};

// "Course Axis"; the axis.
class CDispAxis final : public CAxisTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 109;
    CDispAxis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void UpdateAxis() override;

private:
    std::string Caption() const override;
};

// "COG vs <axis>"; the course over ground from the axis, "---" without.
class COG_from_axis final : public Listener<CDataSpeedDirection>, public CAxisTextItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 110;
    COG_from_axis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    using CAxisTextItem::OnUpdate;
    void OnUpdate(CDataSpeedDirection& motion) override;
};

// "VMG to <axis>" / speed unit; the own ship's speed along the axis,
// negative away from it; "---" without a direction.
class CDispVMGAlongAxis final : public CAxisTextItem, public Listener<CDataSpeedDirection> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 134;
    CDispVMGAlongAxis(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    using CAxisTextItem::OnUpdate;
    void OnUpdate(CDataSpeedDirection& motion) override;
    void UpdateAxis() override;

private:
    float m_axisSine = 0.0f;
    float m_axisCosine = 1.0f;
};

class DisplayStartTimer::CSettings final : public CKindSettings<DisplayStartTimer> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class DisplayStartDistance::CSettings final : public CKindSettings<DisplayStartDistance> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class DisplayStartEarly::CSettings final : public CKindSettings<DisplayStartEarly> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class DisplayStartPingRight::CSettings final : public CKindSettings<DisplayStartPingRight> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class DisplayStartPingLeft::CSettings final : public CKindSettings<DisplayStartPingLeft> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class DisplayStartCountdown::CSettings final : public CKindSettings<DisplayStartCountdown> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class TrueWind_from_axis::CSettings final : public CAxisKindSettings<TrueWind_from_axis> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class Heading_from_axis::CSettings final : public CAxisKindSettings<Heading_from_axis> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class Line_Bias_from_axis::CSettings final : public CAxisKindSettings<Line_Bias_from_axis> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class Line_Bias_from_wind::CSettings final : public CKindSettings<Line_Bias_from_wind> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class CDispAxis::CSettings final : public CAxisKindSettings<CDispAxis> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class COG_from_axis::CSettings final : public CAxisKindSettings<COG_from_axis> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class CDispVMGAlongAxis::CSettings final : public CAxisKindSettings<CDispVMGAlongAxis> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

} // namespace NDisplayRace
