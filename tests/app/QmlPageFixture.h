#pragma once

// A page of test kinds shown in the program's page item, "DisplayViewPage.qml",
// in a window of the real QML engine.

#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/ItemCreators.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "tests/displayviews/TestKinds.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <memory>
#include <stdexcept>

namespace ostrel::test {

class QmlPageFixture {
public:
    // A page set of unitsWide x unitsHigh, its page in a window of the pixels.
    QmlPageFixture(std::uint32_t unitsWide, std::uint32_t unitsHigh, int pixelsWide, int pixelsHigh)
    {
        InstallDisplayWindowFactory();
        // Offscreen there is no OpenGL; a real display keeps its default.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        pageSet = arrangementSet.GetCurrentPageSet();
        pageSet->width = unitsWide;
        pageSet->height = unitsHigh;
        page = pageSet->AddPage();

        window = std::make_unique<QQuickWindow>();
        window->resize(pixelsWide, pixelsHigh);
        window->setColor(kBackground);
        pageItem = MakePageItem();
        pageItem->setParentItem(window->contentItem());
        pageItem->setSize(QSizeF(pixelsWide, pixelsHigh));
    }

    ~QmlPageFixture()
    {
        pageItem.reset();
        arrangementSet.Clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QmlPageFixture(const QmlPageFixture&) = delete;
    QmlPageFixture& operator=(const QmlPageFixture&) = delete;

    // A page item as main.qml makes them.
    std::unique_ptr<CDisplayViewPage> MakePageItem()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nDisplayViewPage {}\n", QUrl(QStringLiteral("qrc:/page_fixture.qml")));
        std::unique_ptr<CDisplayViewPage> made(qobject_cast<CDisplayViewPage*>(component.create()));
        if (!made)
            throw std::runtime_error(component.errorString().toStdString());
        return made;
    }

    CDisplayView::CItemSettings& Add(std::unique_ptr<CDisplayView::CItemSettings> settings)
    {
        return page->Arrangement().AppendSettings(std::move(settings));
    }

    void Attach() { pageItem->AttachPage(page); }

    CDisplayView::CItem& Live(const CDisplayView::CItemSettings& settings)
    {
        CDisplayView::CItem* item = page->Arrangement().FindItem(settings);
        if (!item)
            throw std::logic_error("no live item");
        return *item;
    }

    // The QML item of a live item.
    template <class Adaptor> Adaptor* WindowOf(const CDisplayView::CItemSettings& settings)
    {
        return qobject_cast<Adaptor*>(Live(settings).GetItemHwnd().item);
    }

    // Shows the window and waits until it can be drawn.
    bool ShowWindow()
    {
        window->show();
        return WaitUntil([this] { return window->isExposed(); });
    }

    static inline const QColor kBackground { 255, 0, 255 };

    QQmlEngine engine;
    CDisplayViewArrangementSet arrangementSet;
    CDisplayViewPageSet* pageSet = nullptr;
    CDisplayView* page = nullptr;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<CDisplayViewPage> pageItem;
};

} // namespace ostrel::test
