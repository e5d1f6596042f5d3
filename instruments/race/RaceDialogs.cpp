#include "instruments/race/RaceDialogs.h"

#include "instruments/race/StartData.h"

namespace {

RaceDialogHandler& StartTimerHandler()
{
    static RaceDialogHandler handler;
    return handler;
}

RaceDialogHandler& AxisHandler()
{
    static RaceDialogHandler handler;
    return handler;
}

} // namespace

void SetStartTimerDialogHandler(RaceDialogHandler handler)
{
    StartTimerHandler() = std::move(handler);
}

void CDataStartTimer::showSettingsDialog(VT_HWND window)
{
    if (StartTimerHandler())
        StartTimerHandler()(window);
}

void SetAxisDialogHandler(RaceDialogHandler handler)
{
    AxisHandler() = std::move(handler);
}

void ShowAxisSettingsDialog(VT_HWND window)
{
    if (AxisHandler())
        AxisHandler()(window);
}
