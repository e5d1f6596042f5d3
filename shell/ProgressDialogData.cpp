/*
 * Passes a request for a progress dialog to the installed handler. On false with no handler,
 * onClosed is not run, so the caller must deal with that case.
 */
#include "shell/ProgressDialogData.h"

namespace {

ShowProgressDialogHandler& Handler()
{
    static ShowProgressDialogHandler handler;
    return handler;
}

} // namespace

bool ShowProgressDialog(const ProgressDialogRequest& request)
{
    return Handler() && Handler()(request);
}

void SetShowProgressDialogHandler(ShowProgressDialogHandler handler)
{
    Handler() = std::move(handler);
}
