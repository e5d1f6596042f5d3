#pragma once

#include <string>
#include <vector>

// The titles of the downloads whose progress dialogs are showing. The
// keep-awake state counts a non-empty list as a running download each time
// it is applied (UpdateKeepAwake); changing the list does not apply it.
std::vector<std::string>& ActiveDownloadNames();

// Removes one entry equal to the title, if there is one.
void RemoveActiveDownloadName(const std::string& title);
