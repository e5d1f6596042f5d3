#pragma once

// For benchmarks of instrument pages: the sailing recording's sentences, a
// page shown by the program's page item in a window of its own, and the main.

#include "QmlWindow.h"

#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/ItemCreators.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "instruments/sentences/NMEASentence.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The recording the simulation plays, its comments and empty lines left out.
inline const std::vector<std::string>& RecordingLines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> read;
        QFile file(QStringLiteral(":/ijsselmeer-sailing.log"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no recording");
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.size() > static_cast<qsizetype>(kMaxNMEALineLength))
                qFatal("a line longer than a sentence");
            if (!line.isEmpty() && !line.startsWith('#'))
                read.push_back(line.toStdString());
        }
        return read;
    }();
    return lines;
}

// Places settings of the registered kind on the page, in cells of its grid.
inline void PlaceKind(CDisplayView& page, std::uint32_t typeId, std::int32_t row, std::int32_t column,
    std::int32_t height, std::int32_t width)
{
    std::unique_ptr<CSerializable> made(CSerializable::Type::Create(typeId));
    auto* settings = dynamic_cast<CDisplayView::CItemSettings*>(made.get());
    if (!settings)
        qFatal("no kind %u", typeId);
    made.release();
    settings->row = row;
    settings->column = column;
    settings->height = height;
    settings->width = width;
    page.Arrangement().AppendSettings(std::unique_ptr<CDisplayView::CItemSettings>(settings));
}

// A layout of its own with one of its pages in the program's page item,
// filling a window, shown and rendered once.
class ShownPage {
public:
    ShownPage() = default;
    ~ShownPage()
    {
        m_window.reset();
        layout.Clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ShownPage(const ShownPage&) = delete;
    ShownPage& operator=(const ShownPage&) = delete;

    // Shows the page of the layout in a window of the size.
    void Show(CDisplayView& page, QSize size)
    {
        m_window = std::make_unique<QmlWindow>("import QtQuick\nDisplayViewPage {}\n", size);
        auto* pageItem = qobject_cast<CDisplayViewPage*>(m_window->item.get());
        if (!pageItem)
            qFatal("no page item");
        pageItem->AttachPage(&page);
        SecondsToFrame();
    }

    // Asks for a frame; the seconds until it was swapped.
    double SecondsToFrame()
    {
        return SecondsToFrameAfter([this] { m_window->window.update(); });
    }

    // Calls `request`, which changes the page; the seconds from the call
    // until the next frame was swapped.
    double SecondsToFrameAfter(const std::function<void()>& request) { return m_window->SecondsToFrameAfter(request); }

    // The page item; only while a page is shown.
    CDisplayViewPage& Item() const { return *qobject_cast<CDisplayViewPage*>(m_window->item.get()); }

    CDisplayViewArrangementSet layout;

private:
    std::unique_ptr<QmlWindow> m_window;
};

// The main of page benchmarks: RunQuickBenchmarksInOwnHome with the fonts of
// the items and the display window factory.
inline int RunPageBenchmarks(int argc, char** argv)
{
    std::string home;
    return RunQuickBenchmarksInOwnHome(argc, argv, home, [] {
        for (const char* font : { ":/Roboto-Regular.ttf", ":/Roboto-Bold.ttf" })
            QFontDatabase::addApplicationFont(QString::fromLatin1(font));
        InstallDisplayWindowFactory();
    });
}
