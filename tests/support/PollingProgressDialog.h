#pragma once

// Stands in for the shell's progress dialog: polls the record every 10 ms
// and closes once the job has finished, keeping what the record said, as
// the program's dialog does.

#include "shell/ProgressDialogData.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>

namespace ostrel::test {

class PollingProgressDialog {
public:
    PollingProgressDialog()
    {
        SetShowProgressDialogHandler([this](const ProgressDialogRequest& request) {
            title = request.title;
            ++shown;
            open = request.data;
            auto* poll = new QTimer(&m_polls);
            QObject::connect(poll, &QTimer::timeout, poll, [this, poll, request] {
                const CProgressDialogData& record = *request.data;
                if (cancelAt > 0 && record.done >= cancelAt)
                    Cancel();
                if (!record.finished)
                    return;
                poll->stop();
                poll->deleteLater();
                open = nullptr;
                total = record.total;
                done = record.done;
                errorText = record.errorText;
                request.onClosed();
            });
            poll->start(10);
            return true;
        });
    }
    ~PollingProgressDialog() { SetShowProgressDialogHandler({}); }
    PollingProgressDialog(const PollingProgressDialog&) = delete;
    PollingProgressDialog& operator=(const PollingProgressDialog&) = delete;

    // Presses Cancel in the open dialog.
    void Cancel()
    {
        if (!open)
            return;
        open->cancelled = true;
        if (open->cancelCallback)
            open->cancelCallback();
    }

    std::string title; // the first message of the dialog shown last
    int shown = 0;
    CProgressDialogData* open = nullptr; // the record of the open dialog
    std::int64_t cancelAt = 0; // units done after which Cancel is pressed; 0 never
    std::int64_t total = -1;
    std::int64_t done = -1;
    std::string errorText;

private:
    // The polls of the dialogs shown, which go with this stand-in.
    QObject m_polls;
};

} // namespace ostrel::test
