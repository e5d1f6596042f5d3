#pragma once

#include "core/channels/Listener.h"
#include "core/units/Units.h"
#include "displayviews/DisplayItem.h"

#include <cstdint>
#include <string>

// The names of the user's units, for captions.
inline const char* DistanceUnitName()
{
    return CUnits::kDistanceUnits[g_units->distanceUnit].name;
}
inline const char* SpeedUnitName()
{
    return CUnits::kSpeedUnits[g_units->speedUnit].name;
}
inline const char* HeightUnitName()
{
    return CUnits::kHeightUnits[g_units->heightUnit].name;
}

// Settings of a kind without fields of its own: its type id and its item.
// Each kind derives a class registering it (a template's static member
// would be registered only where it is used).
template <class Item> class CKindSettings : public CDisplayView::CItemSettings {
public:
    std::uint32_t GetTypeId() const override { return Item::kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override { return new Item(*this, pageWindow); }
};

// A text item fed by the channel of Data.
template <class Data> class CListeningText : public Listener<Data>, public CDisplayView::CItemText {
public:
    CListeningText(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, bool isInteractive = false)
        : Listener<Data>(0)
        , CItemText(settings, pageWindow, isInteractive)
    { }

    // A non-interactive item showing its caption from the start.
    CListeningText(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const std::string& caption,
        const std::string& detail)
        : CListeningText(settings, pageWindow)
    {
        SetCaption(caption, detail);
    }
};
