#pragma once

#include <functional>

// Closing and reopening the charts that chart views have open, around a
// download or deletion that replaces their files. The chart views install
// the handlers; without them there is nothing to close.

using OpenChartsHandler = std::function<void()>;

void SetOpenChartsHandlers(OpenChartsHandler closeAll, OpenChartsHandler reopenAll);

// Closes every chart a chart view has open, remembering them.
void closeAllMapsPendingDownload();
// Reopens the charts closed by closeAllMapsPendingDownload.
void reopenAllMapsAfterDownload();
