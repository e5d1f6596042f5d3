#pragma once

// For benchmarks of Qt Quick windows: frames, waiting on the event loop, and
// the main that runs them in an application object.

#include <functional>
#include <string>

class QQuickWindow;

// Runs the event loop until the condition holds; ends the run when it does
// not within the time.
void RunEventsUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Calls `request`, which asks for a frame, and runs the event loop until the
// window has swapped the next one; the seconds from the request to the swap.
// Ends the run when no frame comes within 5 s.
double SecondsToNextFrame(QQuickWindow& window, const std::function<void()>& request);

// The main: renders offscreen with the software renderer unless
// QT_QPA_PLATFORM names a platform (xcb under xvfb-run renders with OpenGL);
// frames come without the platform's pause between update requests, so
// that the times are the work of a frame; the basic render loop, as the
// program has. `prepare` runs once the application object exists, before
// the benchmarks, and `finish` after them, while it still exists.
int RunQuickBenchmarks(
    int argc, char** argv, const std::function<void()>& prepare = {}, const std::function<void()>& finish = {});

// The same in a home folder of its own under /tmp, made first and deleted
// after, with the program named as its default profile; `home` gets the
// folder's path.
int RunQuickBenchmarksInOwnHome(int argc, char** argv, std::string& home, const std::function<void()>& prepare = {});
