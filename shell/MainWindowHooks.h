#pragma once

#include <functional>
#include <string>

class QObject;

// What dialogs ask of the main window: the item they grow from when their
// owner gives none, the page whose safe area they keep inside, where the
// focus goes when one of them goes, the help pages, showing an area on the
// chart, and the page's interactive controls. The main window's model
// installs the handlers; without them there is no item, no page, the window
// counts as portrait, and the other calls do nothing.
struct MainWindowHooks {
    std::function<QObject*()> parentItem;
    std::function<QObject*()> currentPageItem;
    std::function<bool()> isLandscape;
    std::function<void()> focusTopDialogOrPage;
    std::function<void(const std::string& tag)> showHelpForTag;
    std::function<void(double minLat, double minLon, double maxLat, double maxLon)> showAreaOnChart;
    std::function<void()> requestInteractive;
};

void SetMainWindowHooks(MainWindowHooks hooks);

// The item that message boxes without an owner item grow from.
QObject* MainWindowParentItem();
// The page item shown; its safe-area insets bound the dialogs.
QObject* MainWindowPageItem();
// The page item was wider than high at its last layout.
bool IsMainWindowLandscape();
// Gives the focus to the topmost dialog left, or to the pages.
void FocusTopDialogOrPage();
// Opens the help page of the tag (a dialog's help button).
void ShowHelpForTag(const std::string& tag);
// Shows the area (degrees) on the chart, switching to its page when needed
// (an edit dialog's View).
void ShowAreaOnChart(double minLat, double minLon, double maxLat, double maxLon);
// Shows the page's interactive controls again for a while (a chart tool's
// label changed).
void RequestInteractive();
