#include "tests/app/MainWindowFixture.h"
#include "tests/app/ProgressDialogTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace ostrel::test;

const std::string kPhases[] = { "Phase one", "Phase two" };
constexpr std::int64_t kTotal = std::int64_t { 1 } << 40;

// A job on a thread of its own writes the record as fast as it can while
// the dialog polls it: counters, messages, restarts, and at the end the
// error text before `finished`. No message box is installed, so the error
// is answered at once. The main window runs without the rest of the
// program, whose location service has a thread of its own.
TEST(ProgressDialogThreads, AWorkerAdvancingTheRecordFlatOut)
{
    const InstalledProgressDialog installed;
    MainWindowFixture fixture(kThreePages);
    ProgressJob job(0, kTotal);
    ASSERT_TRUE(job.Show(fixture.window, "Working"));
    std::thread worker([&record = job.record] {
        for (std::int64_t n = 1; !record.cancelled; ++n) {
            record.done = n % kTotal;
            if (n % 100000 == 0) {
                record.pendingMessage = &kPhases[(n / 100000) % 2];
                record.restartEstimate = true;
            }
        }
        record.errorText = "Stopped";
        record.finished = true;
    });
    const bool polled = WaitUntil([&] { return job.dialog->message != "Working" && job.dialog->progress > 0; });
    job.dialog->clickedCancel();
    const bool closed = WaitUntil([&] { return job.completions == 1; });
    worker.join();
    EXPECT_TRUE(polled);
    EXPECT_TRUE(closed);
    EXPECT_EQ(job.result, 1) << "the error, answered as Escape would";
}

} // namespace
