#pragma once

// The installed progress dialog in the program's main window, and a job
// that shows its record there.

#include "app/dialogs/ProgressDialog.h"
#include "shell/ProgressDialogData.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace ostrel::test {

// The progress dialog installed as start-up installs it, while it lives.
class InstalledProgressDialog {
public:
    InstalledProgressDialog() { InstallProgressDialog(); }
    ~InstalledProgressDialog() { SetShowProgressDialogHandler({}); }
    InstalledProgressDialog(const InstalledProgressDialog&) = delete;
    InstalledProgressDialog& operator=(const InstalledProgressDialog&) = delete;
};

// Runs the test in the shown main window and closes the window after it,
// also when an assertion ended the test.
inline void InMainWindow(const std::function<void(QQuickWindow*)>& test)
{
    RunMainWindowWith([&](QQuickWindow* window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        test(window);
        window->close();
    });
}

// The one progress dialog of the window that is not closing; null when
// there is none or more than one.
inline CDlg_progress* OpenProgressDialog(QQuickWindow* window)
{
    auto* dialogParent = window->findChild<QQuickItem*>("dlgParent");
    CDlg_progress* open = nullptr;
    for (CDlg_progress* dialog : dialogParent->findChildren<CDlg_progress*>()) {
        if (dialog->IsClosing())
            continue;
        if (open)
            return nullptr;
        open = dialog;
    }
    return open;
}

// A job's record shown through ShowProgressDialog, with the completions the
// dialog ran and the code it closed with.
struct ProgressJob {
    explicit ProgressJob(std::int64_t done = 0, std::int64_t total = 0)
    {
        record.done = done;
        record.total = total;
    }

    // Shows the record; false when no dialog opened.
    bool Show(QQuickWindow* window, const std::string& title, bool cancelable = true)
    {
        ProgressDialogRequest request;
        request.owner = owner;
        request.title = title;
        request.data = &record;
        request.cancelable = cancelable;
        request.onClosed = [this] {
            ++completions;
            result = dialog ? std::optional<int>(dialog->Result()) : std::nullopt;
        };
        if (!ShowProgressDialog(request))
            return false;
        dialog = OpenProgressDialog(window);
        return dialog != nullptr;
    }

    void Tick(int ticks)
    {
        for (int i = 0; i < ticks && dialog; ++i)
            dialog->Tick();
    }

    VT_HWND owner; // where the dialog grows from; none: the main window's centre
    CProgressDialogData record;
    QPointer<CDlg_progress> dialog;
    int completions = 0;
    std::optional<int> result; // the code the dialog closed with
};

} // namespace ostrel::test
