/*
 * Hands a link to the desktop and reports a failure in the status line.
 */
#include "shell/OpenLink.h"

#include "platform/Desktop.h"
#include "shell/StatusText.h"

void OpenLink(const std::string& link)
{
    if (!OpenUrlExternally(link))
        SetStatusText("No web browser could open " + link);
}
