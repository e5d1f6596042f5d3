#pragma once

#include "core/channels/Listener.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/ItemKinds.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/marks/OverlayMark.h"

#include <cstdint>
#include <functional>
#include <string>

// The own ship's GPS data on a page: course and speed over ground,
// position, accuracy, altitude, clock, compass heading, averaged course and
// speed, satellites; a button that drops a mark at the own ship, and the
// toolbar button that opens the overlay list. The text items recompute
// their texts each time the own ship publishes; units are read when a text
// is made, so a caption set on creation keeps its unit until the page
// re-creates its items.
//
// User-interface thread only.

// Opens the overlay list over the window; installed by the application at
// start-up. Without it the overlays button does nothing.
using OverlayListHandler = std::function<void(VT_HWND window)>;
void SetOverlayListHandler(OverlayListHandler handler);

namespace NDisplayGPS {

class COG final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 41;
    COG(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// Speed of the selected source: "Speed" with the GPS speed, "Avg Speed"
// with the averaged one; empty without a fix or a source.
class SOG final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 42;
    SOG(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// The position in the user's format, broken onto two lines when the window
// is less than 3.5 times as wide as it is high; "Not Available" without.
class Position final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 43;
    Position(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// The fix's accuracy: an HDOP as "HDOP 0.6", the location service's
// accuracy as a distance; empty while none was given.
class Status final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 44;
    Status(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// The altitude, captioned by the altitude filter's mode; its menu opens the
// altitude options.
class Altitude final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 45;
    Altitude(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
    // "Altitude Options", while the user interface has the dialog.
    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;

private:
    // The mode the caption was last set for; -1 until the first update.
    std::int32_t m_captionMode = -1;
};

// The fix's local clock time; its am or pm goes into the caption. Nothing
// before the first fix time.
class Time final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 46;
    Time(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// The fix's local 24-hour time with seconds.
class TimeSeconds final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 68;
    TimeSeconds(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// The damped compass heading, "---" without.
class CompassHeading final : public CListeningText<CDataSpeedDirection> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 47;
    CompassHeading(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataSpeedDirection& motion) override;
};

// The course of the averaged positions, "---" without.
class AvgCourse final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 48;
    AvgCourse(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// The speed of the averaged positions.
class AvgSpeed final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 49;
    AvgSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

// Satellites in use, in view and the mean signal of the five strongest:
// "7/11/38".
class NumSatellites final : public CListeningText<CDataGPSSatelliteSignals> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 76;
    NumSatellites(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSSatelliteSignals& sky) override;
};

// Drops a copy of its template mark at the own ship's position, numbered
// after the marks already named like it ("Drop Mark #" gives "Drop Mark 8"
// beside "Drop Mark 7"). Labelled with the template's name up to its '#'.
class DropMarkButton final : public CDisplayView::CItemButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 103;

    DropMarkButton(CSettings& settings, CDisplayView::IWindow* pageWindow);

    // "Mark Settings": the template in the mark dialog, while the user
    // interface has it.
    void addEditMenus(CActionSheetMenu& menu, VT_HWND window) override;
    // Without a position nothing happens.
    void OnClick() override;

    // The label a template name gives.
    static std::string LabelOf(const std::string& templateName);

private:
    void ShowTemplate();
    // The template in the mark dialog; accepted, the button shows it again
    // and the layout is saved.
    void EditTemplate(VT_HWND window);

    COverlayMark& m_template;
};

// The template mark and the common settings. The template is stored after
// the common fields, never as a navigation target.
class DropMarkButton::CSettings final : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };

    CSettings();

    bool Serialize(IOStream& stream) override;
    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;

    COverlayMark templateMark;
};

#define OSTREL_GPS_KIND_SETTINGS(Item)                                                                                 \
    class Item::CSettings final : public CKindSettings<Item> {                                                         \
    public:                                                                                                            \
        static inline const CItemKindType<CSettings> cType { kTypeId };                                                \
    }

OSTREL_GPS_KIND_SETTINGS(COG);
OSTREL_GPS_KIND_SETTINGS(SOG);
OSTREL_GPS_KIND_SETTINGS(Position);
OSTREL_GPS_KIND_SETTINGS(Status);
OSTREL_GPS_KIND_SETTINGS(Altitude);
OSTREL_GPS_KIND_SETTINGS(Time);
OSTREL_GPS_KIND_SETTINGS(TimeSeconds);
OSTREL_GPS_KIND_SETTINGS(CompassHeading);
OSTREL_GPS_KIND_SETTINGS(AvgCourse);
OSTREL_GPS_KIND_SETTINGS(AvgSpeed);
OSTREL_GPS_KIND_SETTINGS(NumSatellites);

} // namespace NDisplayGPS

// The toolbar button that opens the overlay list over itself.
class OverlaysButton final : public CDisplayView::CItemButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 122;

    OverlaysButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

class OverlaysButton::CSettings final : public CKindSettings<OverlaysButton> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

#undef OSTREL_GPS_KIND_SETTINGS
