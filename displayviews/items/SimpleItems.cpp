/*
 * Fills in the text of four simple layout items and links one of them to a text dialog. Each
 * settings class makes its item in CreateItem and passes itself along as that item's settings. The
 * battery item is refreshed through OnUpdate, while the static text changes only through
 * ChangeText, which writes to the settings as well as to the display. The dialog handler sits in
 * one shared slot, tested before each use because it may be empty.
 */
#include "displayviews/items/SimpleItems.h"

#include "core/serialization/SerializableChunk.h"
#include "shell/ActionSheetMenu.h"

#include <algorithm>
#include <cmath>

namespace {

// The local static is built on first use, so it exists however early a handler is installed.
StaticTextDialogHandler& StaticTextDialog()
{
    static StaticTextDialogHandler handler;
    return handler;
}

// Whole percent of a level from 0 to 1. The small allowance keeps a level
// stored as a float just below a whole percent (0.45f is 0.4499999881) on
// that percent.
int WholePercent(float level)
{
    // std::clamp would let a NaN through, and converting that to int is undefined. An infinite
    // level also ends as 0, not 100.
    if (!std::isfinite(level))
        return 0;
    // For 0.45f the sum is 44.99999881 + 0.0001 = 45.00009881, which floors to 45. The clamp comes
    // after the allowance, so 1.0 stays at 100.
    return static_cast<int>(std::floor(std::clamp(double { level } * 100.0 + 1e-4, 0.0, 100.0)));
}

} // namespace

void SetStaticTextDialogHandler(StaticTextDialogHandler handler)
{
    StaticTextDialog() = std::move(handler);
}

CDisplayView::CItem* CDisplayViewBattery::CSettings::CreateItem(CDisplayView::IWindow* pageWindow)
{
    return new CDisplayViewBattery(*this, pageWindow);
}

CDisplayViewBattery::CDisplayViewBattery(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemText(settings, pageWindow, false)
{
    // Fills the item at once, so it need not wait for the first published change.
    OnUpdate(CurrentBatteryState());
}

void CDisplayViewBattery::OnUpdate(DeviceBatteryState& battery)
{
    const std::string percent = std::to_string(WholePercent(battery.level)) + "%";
    switch (battery.state) {
    case DeviceBatteryState::kDischarging:
        SetCaption("Battery discharging", {});
        SetValue(percent);
        break;
    case DeviceBatteryState::kCharging:
        SetCaption("Battery charging", {});
        SetValue(percent);
        break;
    case DeviceBatteryState::kFull:
        SetCaption("Battery full", {});
        // The level is ignored here, so a full battery measured at 0.98 still reads 100%.
        SetValue("100%");
        break;
    default:
        SetCaption("Battery unknown", {});
        break;
    }
}

CDisplayView::CItem* CDisplayViewBlank::CSettings::CreateItem(CDisplayView::IWindow*)
{
    return new CDisplayViewBlank(*this, false);
}

CDisplayView::CItem* CDisplayViewHint::CSettings::CreateItem(CDisplayView::IWindow* pageWindow)
{
    return new CDisplayViewHint(*this, pageWindow);
}

CDisplayViewHint::CDisplayViewHint(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemText(settings, pageWindow, false)
{
    SetCaption("Hint: To change data", {});
    SetValue("Menu > Edit Layout");
}

bool CDisplayViewStaticText::CSettings::Serialize(IOStream& stream)
{
    if (!CItemSettings::Serialize(stream))
        return false;
    Chunk chunk(stream);
    return chunk.TransferString(text);
}

CDisplayView::CItem* CDisplayViewStaticText::CSettings::CreateItem(CDisplayView::IWindow* pageWindow)
{
    return new CDisplayViewStaticText(*this, pageWindow);
}

// The item keeps a reference to its settings, not a copy, so the settings must outlive it.
CDisplayViewStaticText::CDisplayViewStaticText(CSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemMultilineText(settings, pageWindow, false)
    , m_settings(settings)
{
    SetValue(settings.text);
}

void CDisplayViewStaticText::addEditMenus(CActionSheetMenu& menu, VT_HWND window)
{
    // The entry holds a watched pointer because it may be chosen after the item is gone.
    if (StaticTextDialog())
        menu.AddFunc("Change Text", [self = WatchedPointer(this, Life()), window] {
            if (CDisplayViewStaticText* item = self.get())
                item->ChangeText(window);
        });
}

void CDisplayViewStaticText::ChangeText(VT_HWND window)
{
    if (!StaticTextDialog())
        return;
    StaticTextDialog()(m_settings.text, window, [self = WatchedPointer(this, Life())](const std::string& text) {
        CDisplayViewStaticText* item = self.get();
        if (!item || text.empty())
            return;
        // The settings hold the text that Serialize transfers, so updating only the display would
        // lose the change on saving.
        item->m_settings.text = text;
        item->SetValue(text);
        item->MarkPageModified();
    });
}
