#pragma once

#include <functional>
#include <string>

// The status line of the main window. Callable from any thread: the text is
// handed to the user-interface thread with a queued call, where the handler
// that the application shell installed shows it. Without a handler (or
// before the application object exists) the text is dropped.

using StatusTextHandler = std::function<void(const std::string& text)>;

// Installed by the application shell on the user-interface thread.
void SetStatusTextHandler(StatusTextHandler handler);

void SetStatusText(const std::string& text);
// Shows an empty status text.
void ClearStatusText();

// Logs that something the user made could not be saved and says so in the
// status line: "<what> could not be saved".
void ReportSaveFailure(const std::string& what);
