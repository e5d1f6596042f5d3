/*
 * Checks how the progress dialog follows the record of a job: its message, time left, charger
 * line, cancelling and closing code. Most tests fill the record of a ProgressJob, show it in the
 * main window and call Tick by hand, so an estimate depends on the number of ticks. A job ends
 * when its record says finished and a further tick sees it; the dialog then reports one completion
 * and a code. The last two tests start a real download and a real copy instead, and wait for their
 * callbacks. Handlers for dialogs, message boxes and the folder chooser are installed for a test
 * and taken out after it.
 */
#include "app/MessageBoxDlg.h"
#include "charts/maplist/MapDataCopy.h"
#include "core/files/FileUtils.h"
#include "core/web/ActiveDownloads.h"
#include "core/web/WebProgressDownload.h"
#include "shell/FolderChooser.h"
#include "shell/MessageBoxes.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/app/ProgressDialogTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace {

using namespace ostrel::test;

// Message boxes shown as start-up shows them, while it lives.
class InstalledMessageBoxes {
public:
    InstalledMessageBoxes() { InstallMessageBoxes(); }
    // Left installed, the handler would reach later tests, and
    // AnErrorNoBoxCanShowStillClosesTheDialog needs to run without one.
    ~InstalledMessageBoxes() { SetMessageBox3Handler(nullptr); }
    InstalledMessageBoxes(const InstalledMessageBoxes&) = delete;
    InstalledMessageBoxes& operator=(const InstalledMessageBoxes&) = delete;
};

// The message box of the window that is not closing; null for none.
CMessageBoxDlg* OpenMessageBox(QQuickWindow* window)
{
    // An answered box can still be a child of "dlgParent" while it closes, so closing ones are
    // passed over.
    for (CMessageBoxDlg* box : window->findChild<QQuickItem*>("dlgParent")->findChildren<CMessageBoxDlg*>()) {
        if (!box->IsClosing())
            return box;
    }
    return nullptr;
}

bool IsShown(QQuickItem* dialog, const char* name)
{
    // A missing item counts as not shown. isVisible() is also false when a parent of the item is
    // hidden.
    auto* item = dialog->findChild<QQuickItem*>(name);
    return item && item->isVisible();
}

// Waits until the dialog has grown to its place.
bool WaitUntilOpen(QQuickItem* dialog)
{
    auto* frame = dialog->findChild<QQuickItem*>("dlgFixedSize");
    // False at once when the dialog has no such frame, otherwise false only when the transition
    // outlasts the wait.
    return frame && WaitUntil([frame] { return !frame->property("isTransitioning").toBool(); });
}

// Runs the test in the main window with the progress dialog and the
// message boxes installed.
void WithDialogs(const std::function<void(QQuickWindow*)>& test)
{
    // Both objects outlive InMainWindow, so the window closes while the handlers are still in
    // place.
    const InstalledProgressDialog progress;
    const InstalledMessageBoxes boxes;
    InMainWindow(test);
}

TEST(ProgressDialog, ShowsTheTitleAsItsMessageAndTheTimeLeftOfEachEstimate)
{
    // The last tick moves `done` of `total` from none: an estimate of
    // ticks x 0.2 s x (1 - fraction) / fraction.
    struct Case {
        int ticks;
        std::int64_t done;
        std::int64_t total;
        const char* timeLeft;
    };
    // In most rows 10 ticks make 2 s for 2 units, one unit a second, so the time left is total
    // minus done: 3727 - 2 = 3725 s, or 1 hour and 2 minutes with the 5 s dropped. The row of 15
    // ticks has 3 s for 3 units and leaves 59 s. The odd spaces belong to the expected text: a
    // singular is padded to the length of its plural.
    const Case cases[] = {
        { 10, 2, 3727, "1 hour , 2 mins" }, { 10, 2, 7262, "2 hours, 1 min " }, { 10, 2, 602, "10 minutes" },
        { 10, 2, 121, "1 m, 59 s" }, { 10, 2, 62, "1 m, 0 s" },
        { 15, 3, 62, "59 seconds" }, // the stalled ticks count too
        { 10, 2, 3, "1 second " }, { 10, 2, 2, "0 seconds" },
        { 10, 2, 1, "0 seconds" }, // a job counting past its total
    };
    WithDialogs([&](QQuickWindow* window) {
        for (const Case& c : cases) {
            ProgressJob job(0, c.total);
            ASSERT_TRUE(job.Show(window, "Downloading charts"));
            EXPECT_EQ(ShownText(job.dialog, "dlgTitle"), "Please wait...");
            EXPECT_EQ(ShownText(job.dialog, "progressMessage"), "Downloading charts");
            job.Tick(c.ticks - 1);
            job.record.done = c.done;
            job.Tick(1);
            EXPECT_EQ(ShownText(job.dialog, "progressTimeRemaining").toStdString(),
                std::string("Estimated time remaining: ") + c.timeLeft)
                << c.done << " of " << c.total;
            // The bar stops at full: 2 of 1 is expected as 1.0. The cast keeps the division from
            // being one of integers.
            EXPECT_DOUBLE_EQ(job.dialog->findChild<QQuickItem*>("progressBar")->property("value").toDouble(),
                std::min(1.0, static_cast<double>(c.done) / c.total));

            // Finishing closes this dialog before the next round shows one. OpenProgressDialog
            // returns null while two are open, and Show would then fail.
            job.record.finished = true;
            job.Tick(1);
            EXPECT_EQ(job.completions, 1);
            EXPECT_EQ(job.result, 0);
        }
    });
}

TEST(ProgressDialog, EstimatesFromTheTenthTickAndStartsOverWhenTheJobSaysSo)
{
    WithDialogs([&](QQuickWindow* window) {
        // 2 of 100 after ten ticks gives 2 s x 98 / 2 = 98 s, the "1 m, 38 s" expected below.
        ProgressJob job(2, 100);
        ASSERT_TRUE(job.Show(window, "Copying"));
        job.Tick(9);
        EXPECT_EQ(job.dialog->time_remaining, "") << "nothing during the first 2 s";
        job.Tick(1);
        EXPECT_EQ(job.dialog->time_remaining, "1 m, 38 s");

        const std::string next = "Unpacking";
        // The record holds only a pointer, so `next` has to live until a tick has taken the
        // message. The dialog resets both this pointer and the restart flag when it takes them.
        job.record.pendingMessage = &next;
        job.record.restartEstimate = true;
        job.record.done = 0;
        job.Tick(1);
        EXPECT_EQ(ShownText(job.dialog, "progressMessage"), "Unpacking");
        EXPECT_EQ(job.record.pendingMessage, nullptr) << "taken";
        EXPECT_FALSE(job.record.restartEstimate) << "taken";
        job.record.done = 50;
        job.Tick(9);
        EXPECT_EQ(job.dialog->time_remaining, "1 m, 38 s") << "the new phase waits its own 2 s";
        job.Tick(1);
        EXPECT_EQ(job.dialog->time_remaining, "3 seconds") << "measured from the restart";
        job.record.finished = true;
        job.Tick(1);
    });
}

TEST(ProgressDialog, TheChargerLineShowsPastFiveMinutesAndStays)
{
    WithDialogs([&](QQuickWindow* window) {
        // 1 of 151 after 2 s leaves 2 x 150 = 300 s. That is exactly five minutes and not yet past
        // them, so the charger line stays hidden.
        ProgressJob exactly(1, 151);
        ASSERT_TRUE(exactly.Show(window, "Five minutes"));
        exactly.Tick(10);
        EXPECT_EQ(exactly.dialog->time_remaining, "5 minutes") << "300 s";
        EXPECT_TRUE(exactly.dialog->plug_in_message_hidden);
        exactly.record.finished = true;
        exactly.Tick(1);

        // 2 of 303 after 2 s leaves 301 s. The text reads "5 minutes" as before, but the limit is
        // passed, so the line depends on the seconds and not on the text.
        ProgressJob longer(2, 303);
        ASSERT_TRUE(longer.Show(window, "A little longer"));
        longer.Tick(10);
        EXPECT_EQ(longer.dialog->time_remaining, "5 minutes") << "301 s";
        EXPECT_FALSE(longer.dialog->plug_in_message_hidden);
        // Twenty ticks are 4 s by now, and 4 x 203 / 100 gives 8.12 s, far below the limit that
        // brought up the charger line.
        longer.record.done = 100;
        longer.Tick(10);
        EXPECT_EQ(longer.dialog->time_remaining, "8 seconds");
        EXPECT_FALSE(longer.dialog->plug_in_message_hidden) << "never hidden again";
        // The checks that follow look at the item on the screen, not just at the dialog's
        // property, so the dialog has to be in place first.
        ASSERT_TRUE(WaitUntilOpen(longer.dialog));
        EXPECT_TRUE(IsShown(longer.dialog, "progressChargerHint"));
        EXPECT_EQ(ShownText(longer.dialog, "progressChargerHint"),
            "To ensure successful completion, please plug your device into a charger.");
        longer.record.finished = true;
        longer.Tick(1);
    });
}

TEST(ProgressDialog, AFinishedJobClosesOnceWithItsOutcome)
{
    struct Case {
        const char* error;
        bool cancelled;
        // The code the dialog closes with: 0 for success, -1 for a cancelled job and 1 for an
        // error. An error outranks a cancel, as the last row shows.
        int code;
    };
    const Case cases[] = {
        { "", false, 0 }, { "", true, -1 }, { "Write to \"/x.vtc\" failed.", false, 1 },
        { "Write to \"/x.vtc\" failed.", true, 1 }, // the error shows all the same
    };
    WithDialogs([&](QQuickWindow* window) {
        for (const Case& c : cases) {
            ProgressJob job(0, 10);
            ASSERT_TRUE(job.Show(window, "Job"));
            ASSERT_TRUE(WaitUntilOpen(job.dialog));
            job.record.errorText = c.error;
            job.record.cancelled = c.cancelled;
            job.record.finished = true;
            job.Tick(1);
            if (*c.error) {
                CMessageBoxDlg* box = OpenMessageBox(window);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->title, "Error");
                EXPECT_EQ(box->message, c.error);
                EXPECT_FALSE(job.dialog->IsClosing()) << "open until the error is answered";
                EXPECT_EQ(job.completions, 0);
                job.Tick(5);
                EXPECT_EQ(box, OpenMessageBox(window)) << "one box";
                // Answering the box is what closes the dialog here: the completion and the code 1
                // follow from this click, with no further tick.
                ClickDialogItem(window, box, "button0");
            }
            EXPECT_EQ(job.completions, 1) << c.error << c.cancelled;
            EXPECT_EQ(job.result, c.code) << c.error << c.cancelled;

            job.Tick(5);
            // The dialog may already be deleted, which turns the QPointer null. If it is still
            // there, a late cancel must not run the completion a second time.
            if (job.dialog)
                job.dialog->clickedCancel();
            EXPECT_EQ(job.completions, 1) << "once";
            ASSERT_TRUE(WaitUntil([&] { return job.dialog.isNull(); })) << c.error << c.cancelled;
        }
    });
}

TEST(ProgressDialog, CancelAsksTheJobToStopAndWaitsForIt)
{
    WithDialogs([&](QQuickWindow* window) {
        ProgressJob job;
        int cancelCalls = 0;
        // Runs when the user cancels, in addition to `cancelled` being set in the record; a job
        // can learn of the cancel either way.
        job.record.cancelCallback = [&] { ++cancelCalls; };
        ASSERT_TRUE(job.Show(window, "Never ending"));
        EXPECT_EQ(ShownText(job.dialog, "progressCancel"), "Cancel");
        ClickDialogItem(window, job.dialog, "progressCancel");
        EXPECT_TRUE(job.record.cancelled);
        EXPECT_EQ(cancelCalls, 1);

        // Cancelling alone does not close the dialog. Fifty ticks without `finished` leave it
        // open, and only the tick after `finished` is set closes it, with -1.
        job.Tick(50);
        ASSERT_FALSE(job.dialog.isNull());
        EXPECT_FALSE(job.dialog->IsClosing()) << "a job that never finishes keeps it open";
        EXPECT_EQ(job.completions, 0);

        job.record.finished = true;
        job.Tick(1);
        EXPECT_EQ(job.result, -1);

        ProgressJob fixed;
        // The last argument makes the job one that cannot be cancelled, and its dialog then shows
        // no cancel button.
        ASSERT_TRUE(fixed.Show(window, "No way back", false));
        ASSERT_TRUE(WaitUntilOpen(fixed.dialog));
        EXPECT_FALSE(IsShown(fixed.dialog, "progressCancel"));
        fixed.record.finished = true;
        fixed.Tick(1);
    });
}

// A failed download whose error no box can show: the box answers as
// Escape would, so the dialog closes and the download no longer counts.
TEST(ProgressDialog, AnErrorNoBoxCanShowStillClosesTheDialog)
{
    LoopbackHttpServer server;
    server.SetFault("/gone.vtc", LoopbackHttpServer::Fault::NotFound);
    const InstalledProgressDialog progress;
    InMainWindow([&](QQuickWindow* window) {
        // Empty until the callback has run, which keeps "not answered yet" apart from a download
        // that failed.
        std::optional<bool> downloaded;
        GetFileProgressDlg(
            VT_HWND {}, LoopbackHttpServer::Host(), "/gone.vtc", TestHome() + "/gone.vtc", "Map gone",
            [&](bool ok) { downloaded = ok; }, false, server.Port());
        QPointer<CDlg_progress> dialog = OpenProgressDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ActiveDownloadNames(), std::vector<std::string> { "Map gone" });
        std::optional<int> result;
        // The code is read while the dialog announces its removal, since the dialog may be gone by
        // the time the wait below returns.
        QObject::connect(dialog, &CVTDialog::removeDialog, [&] { result = dialog->Result(); });

        ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(downloaded, false);
        EXPECT_TRUE(ActiveDownloadNames().empty()) << "no longer kept awake";
    });
}

TEST(ProgressDialog, CancelsACopyOfMapData)
{
    const std::string source = TestHome() + "/maps";
    const std::string destination = TestHome() + "/backup";
    for (const char* name : { "/a.vtc", "/b.vc3/0.dat", "/deep/c.vtpkg" }) {
        ASSERT_TRUE(WriteTextFile(source + name, ""));
        // Sets the size to 100 x 2^20 bytes without writing data, so the copy has about 300 MB to
        // work through while the source takes up hardly any disk space.
        ASSERT_EQ(truncate((source + name).c_str(), 100 << 20), 0) << "a sparse 100 MB file";
    }
    SetChooseFolderHandler([&](VT_HWND, const std::string&, FolderChosen done) {
        // Answers before the handler returns, so BackupQcts can go on at once and its dialog is
        // already open when the test looks for it.
        done(destination);
        return true;
    });
    WithDialogs([&](QQuickWindow* window) {
        std::optional<bool> copied;
        BackupQcts(VT_HWND {}, source, [&](bool ok) { copied = ok; });
        QPointer<CDlg_progress> dialog = OpenProgressDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ShownText(dialog, "progressMessage"), "Copying map data...");
        std::optional<int> result;
        QObject::connect(dialog, &CVTDialog::removeDialog, [&] { result = dialog->Result(); });
        // Calls the slot directly instead of clicking the button, so the cancel need not wait
        // until the dialog has grown to its place.
        dialog->clickedCancel();

        ASSERT_TRUE(WaitUntil([&] { return copied.has_value(); }));
        EXPECT_EQ(copied, false);
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(WaitUntil([&] { return dialog.isNull(); })) << "gone";
    });
    // The handler refers to this test's `destination` and must not outlive it. An assertion that
    // fails inside the lambda above leaves only that lambda, so this line is still reached.
    SetChooseFolderHandler({});
}

} // namespace
