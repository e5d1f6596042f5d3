#pragma once

#include <string>

// Opens a link the user asked for (a help page, a web site, a mark's link)
// in the desktop's browser; where none can open it, the status line says
// "No web browser could open <link>".
void OpenLink(const std::string& link);
