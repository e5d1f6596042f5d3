#pragma once

#include "core/channels/Listener.h"
#include "core/heartbeat/Heartbeat.h"
#include "displayviews/DisplayItem.h"

#include <string>

// A text item showing a measurement, which goes empty once no new value
// came for kStaleSeconds: an old depth must not pass for a current one.
class CInstrumentText : public CDisplayView::CItemText, public CHeartbeat::Counter {
public:
    static constexpr int kStaleSeconds = 10;

    // A non-interactive item showing its caption from the start.
    CInstrumentText(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
        const std::string& caption, const std::string& detail);

    // Shows the value and starts its time again.
    void ShowCurrent(const std::string& value);
    // The time is up: the value goes.
    void OnHeartbeat() override;
};

// An instrument text fed by the channel of Data.
template <class Data> class CListeningInstrument : public Listener<Data>, public CInstrumentText {
public:
    CListeningInstrument(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
        const std::string& caption, const std::string& detail)
        : Listener<Data>(0)
        , CInstrumentText(settings, pageWindow, caption, detail)
    { }
};
