#include "tests/app/ProgressDialogTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace ostrel::test;

const std::string kPhases[] = { "Phase one", "Phase two" };
constexpr std::int64_t kTotal = std::int64_t { 1 } << 40;

// The test's own window (qml/DialogHost.qml): only a "dlgParent" for the
// dialog, without the program's pages, whose QML brings threads of Qt's own.
class DialogHostWindow {
public:
    DialogHostWindow()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        engine.load(QUrl(QStringLiteral("qrc:/DialogHost.qml")));
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        dialogParent = window ? window->findChild<QQuickItem*>(QStringLiteral("dlgParent")) : nullptr;
        if (!dialogParent)
            throw std::runtime_error("DialogHost.qml did not load");
    }
    ~DialogHostWindow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* dialogParent = nullptr;
};

// A job on a thread of its own writes the record as fast as it can while
// the dialog polls it: counters, messages, restarts, and at the end the
// error text before `finished`. No message box is installed, so the error
// is answered at once.
TEST(ProgressDialogThreads, AWorkerAdvancingTheRecordFlatOut)
{
    const InstalledProgressDialog installed;
    DialogHostWindow host;
    ProgressJob job(0, kTotal);
    job.owner = VT_HWND { host.dialogParent, 0.0, 0.0 };
    ASSERT_TRUE(job.Show(host.window, "Working"));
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
