/*
 * Restarts a heartbeat countdown with each value shown, so that the text is emptied once
 * kStaleTicks heartbeats pass without another.
 */
#include "displayviews/items/InstrumentText.h"

namespace {

// Whole ticks only: the integer division drops any remainder.
constexpr int kStaleTicks = CInstrumentText::kStaleSeconds * 1000 / CHeartbeat::kTickMilliseconds;

} // namespace

CInstrumentText::CInstrumentText(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
    const std::string& caption, const std::string& detail)
    : CItemText(settings, pageWindow, false)
    , CHeartbeat::Counter(kStaleTicks)
{
    SetCaption(caption, detail);
}

void CInstrumentText::ShowCurrent(const std::string& value)
{
    SetValue(value);
    countdown = period;
}

void CInstrumentText::OnHeartbeat()
{
    SetValue({});
}
