#pragma once

// How long the event loop goes without a turn while a job runs on it.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

// Runs the event loop until `done`, turning at least every millisecond;
// the longest time between two turns, in milliseconds.
inline double RunUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer sinceTurn;
    double largest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        largest = std::max(largest, static_cast<double>(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
        if (done())
            loop.quit();
    });
    sinceTurn.start();
    tick.start();
    loop.exec();
    return largest;
}
