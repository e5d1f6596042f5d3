#pragma once

#include "core/channels/Listener.h"
#include "displayviews/DisplayItem.h"

#include <cstdint>
#include <string>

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
