#pragma once

// An item of QML made from a document, alone in a window of its own, shown
// and rendered once; for benchmarks of views beside the program's.

#include "QuickBenchmarks.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <memory>

class QmlWindow {
public:
    explicit QmlWindow(const char* document, QSize size = QSize(400, 600))
    {
        QQmlComponent component(&engine);
        component.setData(document, QUrl(QStringLiteral("qrc:/bench_window.qml")));
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!item)
            qFatal("%s", qPrintable(component.errorString()));
        window.resize(size);
        item->setParentItem(window.contentItem());
        item->setSize(size);
        window.show();
        RunEventsUntil([this] { return window.isExposed(); });
        SecondsToNextFrame(window, [this] { window.update(); });
    }

    ~QmlWindow() { item.reset(); }

    QmlWindow(const QmlWindow&) = delete;
    QmlWindow& operator=(const QmlWindow&) = delete;

    double SecondsToFrameAfter(const std::function<void()>& request) { return SecondsToNextFrame(window, request); }

    void SetModel(QObject* model) { item->setProperty("model", QVariant::fromValue(model)); }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
};
