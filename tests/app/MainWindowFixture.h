#pragma once

// The program's main window, "qrc:/main.qml", in the real QML engine over a
// page layout of test kinds that the test writes first.

#include "app/VeltropeAppModel.h"
#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/ItemCreators.h"
#include "core/settings/PersistantData.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/PageSet.h"
#include "displayviews/layoutwriter/LayoutDescription.h"
#include "tests/displayviews/TestKinds.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <memory>
#include <sstream>
#include <stdexcept>

namespace ostrel::test {

class MainWindowFixture {
public:
    // `layout` in the layout writer's description language.
    explicit MainWindowFixture(const char* layout)
    {
        InstallDisplayWindowFactory();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        PersistantData::LoadAll("veltrope");
        WriteLayout(layout);
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->load(QUrl(QStringLiteral("qrc:/main.qml")));
        if (engine->rootObjects().isEmpty())
            throw std::runtime_error("main.qml did not load");
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        model = CVeltropeAppModel::Instance();
        page1 = window->findChild<CDisplayViewPage*>(QStringLiteral("dv_page1"));
        page2 = window->findChild<CDisplayViewPage*>(QStringLiteral("dv_page2"));
        if (!model || !page1 || !page2 || !WaitUntil([this] { return page1->Page() != nullptr; }))
            throw std::runtime_error("the main window shows no page");
    }

    ~MainWindowFixture()
    {
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    static void WriteLayout(const char* layout)
    {
        CDisplayViewArrangementSet arrangementSet;
        std::istringstream in(layout);
        std::string error;
        if (!ReadLayoutDescription(in, arrangementSet, error))
            throw std::runtime_error(error);
        if (!arrangementSet.SaveToFile(CDisplayViewArrangementSet::LayoutPath()))
            throw std::runtime_error("the layout could not be written");
    }

    // Resizes the window and waits until the pages were laid out again in
    // the room the window leaves them.
    bool Resize(int width, int height)
    {
        window->resize(width, height);
        const QQuickItem* pages = Item("pageScope");
        return WaitUntil([&] {
            CDisplayViewPage* current = model->CurrentPageItem();
            return current && window->contentItem()->size() == QSizeF(width, height)
                && pages->y() + pages->height() == height && current->size() == pages->size() && current->Page()
                && model->IsLandscape() == (current->width() > current->height());
        });
    }

    // Resizes the window so that the pages get the size.
    bool ResizePages(int width, int height)
    {
        const QQuickItem* pages = Item("pageScope");
        return Resize(width, height + static_cast<int>(window->height() - pages->height()));
    }

    CDisplayViewPageSet* PageSet(std::size_t index) const { return model->Arrangements().PageSets().at(index).get(); }
    CDisplayView* Page(std::size_t set, std::size_t index) const { return PageSet(set)->Pages().at(index).get(); }
    CDisplayView* CurrentPage() const { return model->Arrangements().GetCurrentPageSet()->GetCurrentPage(); }

    QQuickItem* Item(const char* name) const { return window->findChild<QQuickItem*>(QLatin1String(name)); }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    CVeltropeAppModel* model = nullptr;
    CDisplayViewPage* page1 = nullptr;
    CDisplayViewPage* page2 = nullptr;
};

// Three pages of a landscape screen and one of a portrait screen (the
// offscreen screen has 100 dots per inch, so a window of 800 x 480 pixels
// is 800 x 480 units).
inline constexpr const char* kThreePages = "screen 800 480\n"
                                           "page\nitem 9001 0 0 10 10 5\n"
                                           "page\nitem 9003 0 0 10 10 5\n"
                                           "page\nitem 9004 0 0 10 10 5\n"
                                           "screen 480 800\n"
                                           "page\nitem 9001 0 0 10 10 5\n";

} // namespace ostrel::test
