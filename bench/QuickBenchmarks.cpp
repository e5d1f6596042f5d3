/*
 * Runs Google Benchmark inside a Qt Quick application and times frames by spinning the event loop.
 * The environment is settled before the application object exists, then the caller's preparation,
 * the benchmarks and the finish run while it lives. The own-home variant wraps this in a temporary
 * HOME.
 */
#include "QuickBenchmarks.h"

#include "app/Startup.h"
#include "platform/FileSystem.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>

// The condition is tested first, so one that already holds processes no events; a timeout ends the
// process.
void RunEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs)
            qFatal("waited %d ms in vain", timeoutMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double SecondsToNextFrame(QQuickWindow& window, const std::function<void()>& request)
{
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // With the loop as context, the timer dies on return and cannot abort a later wait.
    QTimer::singleShot(5000, &loop, [] { qFatal("no frame within 5 s"); });
    QElapsedTimer elapsed;
    elapsed.start();
    request();
    loop.exec();
    return elapsed.nsecsElapsed() * 1e-9;
}

int RunQuickBenchmarks(int argc, char** argv, const std::function<void()>& prepare, const std::function<void()>& finish)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The final 0 keeps a value the caller has already set.
    setenv("QT_QPA_UPDATE_IDLE_TIME", "0", 0);
    UseBasicRenderLoop();
    QGuiApplication application(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (prepare)
        prepare();
    // Takes its own flags out of argv, so what remains is unrecognized and returns 1 without
    // calling `finish`.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}

int RunQuickBenchmarksInOwnHome(int argc, char** argv, std::string& home, const std::function<void()>& prepare)
{
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/ostrel-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 2;
    home = pattern;
    setenv("HOME", pattern, 1);
    // These would outrank HOME and lead Qt's standard paths out of the temporary folder.
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        unsetenv(variable);
    const int result = RunQuickBenchmarks(argc, argv, [&prepare] {
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrope"));
        QCoreApplication::setApplicationName(QStringLiteral("default"));
        if (prepare)
            prepare();
    });
    // By now the application object is destroyed; the folder goes even when the result is 1.
    DeleteRecursive(home);
    return result;
}
