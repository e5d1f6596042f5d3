#pragma once

// The items of the "Other" group that need no instrument data: the device's
// battery, a blank filler, a hint on changing data and a text of the user's
// own.

#include "core/channels/Listener.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "instruments/device/DeviceBattery.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <string>

// The text dialog of a static-text item, which the application installs at
// start-up: opened with the text, it calls `done` with the text the user
// leaves in it (the opening one when cancelled). Without it the item offers
// no "Change Text".
using StaticTextDone = std::function<void(const std::string& text)>;
using StaticTextDialogHandler = std::function<void(const std::string& text, VT_HWND window, StaticTextDone done)>;
void SetStaticTextDialogHandler(StaticTextDialogHandler handler);

// The battery's state as caption and its level in whole percent.
class CDisplayViewBattery final : public CDisplayView::CItemText, public Listener<DeviceBatteryState> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 121;

    CDisplayViewBattery(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);

    // An unknown state keeps the value shown.
    void OnUpdate(DeviceBatteryState& battery) override;
};

class CDisplayViewBattery::CSettings final : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };

    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;
};

// Keeps its cells clear of other items of its layer and shows nothing.
class CDisplayViewBlank final : public CDisplayView::CItem {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 88;

    using CItem::CItem;
};

class CDisplayViewBlank::CSettings final : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };

    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;
};

// Tells the user where data is changed.
class CDisplayViewHint final : public CDisplayView::CItemText {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 69;

    CDisplayViewHint(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
};

class CDisplayViewHint::CSettings final : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };

    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;
};

// The user's own text, changed through the text dialog.
class CDisplayViewStaticText final : public CDisplayView::CItemMultilineText {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 132;

    CDisplayViewStaticText(CSettings& settings, CDisplayView::IWindow* pageWindow);

    // "Change Text", while a text dialog is installed.
    void addEditMenus(CActionSheetMenu& menu, VT_HWND window) override;

    // Opens the text dialog; a text it returns that is not empty replaces
    // the item's and marks the page modified. A dialog that closes after
    // the item went changes nothing.
    void ChangeText(VT_HWND window);

private:
    CSettings& m_settings;
};

// The text follows the common fields in a second chunk.
class CDisplayViewStaticText::CSettings final : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };

    bool Serialize(IOStream& stream) override;
    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;

    std::string text = "Custom Text";
};
