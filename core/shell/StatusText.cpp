/*
 * Delivers status texts to one installed handler through a queued call on the application object,
 * so the handler runs later, in that object's thread.
 */
#include "core/shell/StatusText.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Read and written on the user-interface thread only.
StatusTextHandler& Handler()
{
    static StatusTextHandler handler;
    return handler;
}

} // namespace

void SetStatusTextHandler(StatusTextHandler handler)
{
    Handler() = std::move(handler);
}

void SetStatusText(const std::string& text)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [text] {
            // Looked up at delivery, so a handler set while the text was waiting still receives
            // it.
            if (Handler())
                Handler()(text);
        },
        Qt::QueuedConnection);
}

void ClearStatusText()
{
    SetStatusText({});
}
