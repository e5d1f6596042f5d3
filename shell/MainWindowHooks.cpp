/*
 * Keeps one set of handlers for the whole program and passes each request on to the matching one.
 * Every handler is checked on its own, so a set may be installed with some left empty.
 */
#include "shell/MainWindowHooks.h"

namespace {

MainWindowHooks& Installed()
{
    // Made on the first call, so it is ready even for callers that run during static
    // initialisation.
    static MainWindowHooks hooks;
    return hooks;
}

} // namespace

void SetMainWindowHooks(MainWindowHooks hooks)
{
    // Replaces the whole set: a handler left empty here drops the one installed before.
    Installed() = std::move(hooks);
}

QObject* MainWindowParentItem()
{
    return Installed().parentItem ? Installed().parentItem() : nullptr;
}

QObject* MainWindowPageItem()
{
    return Installed().currentPageItem ? Installed().currentPageItem() : nullptr;
}

bool IsMainWindowLandscape()
{
    return Installed().isLandscape && Installed().isLandscape();
}

void FocusTopDialogOrPage()
{
    if (Installed().focusTopDialogOrPage)
        Installed().focusTopDialogOrPage();
}

void ShowHelpForTag(const std::string& tag)
{
    if (Installed().showHelpForTag)
        Installed().showHelpForTag(tag);
}

void ShowAreaOnChart(double minLat, double minLon, double maxLat, double maxLon)
{
    if (Installed().showAreaOnChart)
        Installed().showAreaOnChart(minLat, minLon, maxLat, maxLon);
}

void RequestInteractive()
{
    if (Installed().requestInteractive)
        Installed().requestInteractive();
}
