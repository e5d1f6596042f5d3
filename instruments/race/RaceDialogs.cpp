/*
 * Stores the two race dialog callbacks in one function-local static, which the setters fill and
 * the opening functions read through Open.
 */
#include "instruments/race/RaceDialogs.h"

#include "instruments/race/StartData.h"

namespace {

struct InstalledDialogs {
    RaceDialogHandler startTimer;
    RaceDialogHandler axis;
};

InstalledDialogs& Installed()
{
    static InstalledDialogs dialogs;
    return dialogs;
}

void Open(const RaceDialogHandler& handler, VT_HWND window)
{
    // Calling an empty std::function would throw std::bad_function_call, so a dialog not installed
    // is skipped here.
    if (handler)
        handler(window);
}

} // namespace

void SetStartTimerDialogHandler(RaceDialogHandler handler)
{
    Installed().startTimer = std::move(handler);
}

void CDataStartTimer::showSettingsDialog(VT_HWND window)
{
    Open(Installed().startTimer, window);
}

void SetAxisDialogHandler(RaceDialogHandler handler)
{
    Installed().axis = std::move(handler);
}

void ShowAxisSettingsDialog(VT_HWND window)
{
    Open(Installed().axis, window);
}
