#pragma once

#include <functional>
#include <string>

// The busy indicator of the main window: shown from the first BeginBusy to
// the matching EndBusy, with the text of the latest begin. The calls go to
// the handlers the application shell installs; without them they show
// nothing, but IsBusy still counts them. User-interface thread only.

using BeginBusyHandler = std::function<void(const std::string& text)>;
using EndBusyHandler = std::function<void()>;

// Installed by the application shell; empty handlers uninstall.
void SetBusyHandlers(BeginBusyHandler begin, EndBusyHandler end);

void BeginBusy(const std::string& text);
void EndBusy();
// Whether a busy period begun here has not ended yet; an EndBusy without a
// begin left is ignored.
bool IsBusy();
