#pragma once

#include "shell/VtHwnd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The progress record shared by a long job and the progress dialog. The job
// may run on another thread: the counters and flags are atomic, and the
// job writes its error text before it sets `finished`.
struct CProgressDialogData {
    std::atomic<std::int64_t> done { 0 }; // units of work finished
    std::atomic<std::int64_t> total { 0 }; // units of work in all; 0 while unknown
    // A new message for the dialog, taken (and set back to null) by the
    // dialog in one exchange; the job keeps the text alive and unchanged
    // until it is taken or the dialog has closed.
    std::atomic<const std::string*> pendingMessage { nullptr };
    std::atomic<bool> restartEstimate { false }; // the work starts over; cleared by the dialog
    std::atomic<bool> cancelled { false }; // set by the dialog's Cancel
    std::atomic<bool> finished { false }; // set by the job when it ended
    VT_HWND owner;
    std::string errorText; // not empty when the job failed
    std::function<void()> cancelCallback;
};

// What the application shell needs to show a progress dialog for a job.
struct ProgressDialogRequest {
    VT_HWND owner;
    std::string title; // the dialog's first message
    CProgressDialogData* data = nullptr;
    // Run by the dialog when it has closed, after the job finished.
    std::function<void()> onClosed;
    bool cancelable = true; // the dialog has a Cancel button
};

// Shows the progress dialog through the handler the application shell
// installed; false when none is installed or it cannot show one.
bool ShowProgressDialog(const ProgressDialogRequest& request);

using ShowProgressDialogHandler = std::function<bool(const ProgressDialogRequest&)>;
void SetShowProgressDialogHandler(ShowProgressDialogHandler handler);
