#pragma once

#include <string>
#include <vector>

// The titles of the downloads whose progress dialogs are showing; while the
// list is not empty the computer is kept awake.
std::vector<std::string>& ActiveDownloadNames();

// Removes one entry equal to the title, if there is one.
void RemoveActiveDownloadName(const std::string& title);
