// The sailing recording, the simulation sample, fed at ten times its pace
// into a shown page of the four dials (apparent and true wind dial, boat and
// GPS speedometer, 24 x 24 cells each of the landscape grid of 80 x 48,
// centred) and, as the floor of the same run, into the same page with the
// text items of the same values (apparent wind angle, true wind direction,
// boat speed, speed over ground), in a window of 1000 x 600 pixels. At ten
// times its pace a 60 Hz screen draws six frames per second of the
// recording, so the window renders a frame after each sixth of the lines of
// a second (a second begins with its RMC); one iteration is one frame with
// its lines. frame_median_ms and frame_p99_ms are the median and the 99th
// percentile of the frames, frame_max_ms the slowest (on a busy machine,
// the one the scheduler delayed most). Target: frames under 16.7 ms.
//
// The wall clock follows the recording: a sixth of a second per frame.
// Renders offscreen with the software renderer unless a display is given
// (QT_QPA_PLATFORM=xcb under xvfb-run renders with OpenGL); a frame counts
// when the window has swapped it.

#include "FrameTimes.h"
#include "QuickBenchmarks.h"

#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/ItemCreators.h"
#include "core/clock/ProgramClock.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "displayviews/items/Dials.h"
#include "displayviews/items/GpsItems.h"
#include "displayviews/items/InstrumentItems.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/sentences/NMEASentence.h"

#include <QFile>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kFramesPerSecond = 6;

double g_wallClock = 1'000'000.0;
double RecordingWallClock()
{
    return g_wallClock;
}

// The recording's sentences in seconds, each beginning with its RMC (the
// lines before the first RMC are the first second); comments and empty
// lines left out.
const std::vector<std::vector<std::string>>& RecordingSeconds()
{
    static const std::vector<std::vector<std::string>> seconds = [] {
        std::vector<std::vector<std::string>> read(1);
        QFile file(QStringLiteral(":/ijsselmeer-sailing.log"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no recording");
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.size() > static_cast<qsizetype>(kMaxNMEALineLength))
                qFatal("a line longer than a sentence");
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            if (line.mid(3, 3) == "RMC" && !read.back().empty())
                read.emplace_back();
            read.back().push_back(line.toStdString());
        }
        return read;
    }();
    return seconds;
}

// Feeds the recording a sixth of a second's lines at a time, over and over,
// with the wall clock following.
class Replay {
public:
    void FeedSixth()
    {
        const std::vector<std::string>& lines = RecordingSeconds()[m_second];
        const std::size_t end = lines.size() * (m_sixth + 1) / kFramesPerSecond;
        for (std::size_t i = lines.size() * m_sixth / kFramesPerSecond; i < end; ++i) {
            std::memcpy(m_buffer, lines[i].c_str(), lines[i].size() + 1);
            ProcessNMEASentence(m_buffer, &m_connection);
        }
        g_wallClock += 1.0 / kFramesPerSecond;
        if (++m_sixth == kFramesPerSecond) {
            m_sixth = 0;
            m_second = (m_second + 1) % RecordingSeconds().size();
        }
    }

private:
    std::size_t m_second = 0;
    int m_sixth = 0;
    char m_buffer[kMaxNMEALineLength + 3];
    CNoConnection m_connection;
};

// The four kinds, apparent wind, true wind, boat speed and GPS speed, top
// left, top right, bottom left, bottom right.
using PageKinds = std::array<std::uint32_t, 4>;
constexpr PageKinds kDials { NDisplayDials::ApparentWindDial::kTypeId, NDisplayDials::TrueWindDial::kTypeId,
    NDisplayDials::BoatSpeedometer::kTypeId, NDisplayDials::GPSSpeedometer::kTypeId };
constexpr PageKinds kTexts { NDisplayInstruments::ApparentWindAngle::kTypeId,
    NDisplayInstruments::TrueWindDirection::kTypeId, NDisplayInstruments::BoatSpeed::kTypeId,
    NDisplayGPS::SOG::kTypeId };

// A landscape page of the kinds shown by the program's page item in a window
// of its own, rendered once.
class ShownPage {
public:
    explicit ShownPage(const PageKinds& kinds)
    {
        CDisplayViewPageSet* pageSet = m_layout.GetCurrentPageSet();
        pageSet->width = 1000;
        pageSet->height = 600;
        CDisplayView* page = pageSet->AddPage();
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            std::unique_ptr<CSerializable> made(CSerializable::Type::Create(kinds[i]));
            auto* settings = dynamic_cast<CDisplayView::CItemSettings*>(made.get());
            if (!settings)
                qFatal("no kind %u", kinds[i]);
            made.release();
            settings->row = static_cast<std::int32_t>(i / 2 * 24);
            settings->column = static_cast<std::int32_t>(16 + i % 2 * 24);
            settings->height = 24;
            settings->width = 24;
            page->Arrangement().AppendSettings(std::unique_ptr<CDisplayView::CItemSettings>(settings));
        }

        m_window.resize(kWidth, kHeight);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nDisplayViewPage {}\n", QUrl(QStringLiteral("qrc:/bench.qml")));
        m_pageItem.reset(qobject_cast<CDisplayViewPage*>(component.create()));
        if (!m_pageItem)
            qFatal("%s", qPrintable(component.errorString()));
        m_pageItem->setParentItem(m_window.contentItem());
        m_pageItem->setSize(QSizeF(kWidth, kHeight));
        m_pageItem->AttachPage(page);
        m_window.show();
        RunEventsUntil([this] { return m_window.isExposed(); });
        SecondsToFrame();
    }

    ~ShownPage()
    {
        m_pageItem.reset();
        m_layout.Clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ShownPage(const ShownPage&) = delete;
    ShownPage& operator=(const ShownPage&) = delete;

    double SecondsToFrame()
    {
        return SecondsToNextFrame(m_window, [this] { m_window.update(); });
    }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    CDisplayViewArrangementSet m_layout;
    std::unique_ptr<CDisplayViewPage> m_pageItem;
};

void BM_TenTimesThePace(benchmark::State& state, const PageKinds* kinds)
{
    SetWallClockSource(RecordingWallClock);
    auto page = std::make_unique<ShownPage>(*kinds);
    Replay replay;
    std::vector<double> frames;
    for (auto _ : state) {
        replay.FeedSixth();
        frames.push_back(page->SecondsToFrame());
    }
    page.reset();
    SetWallClockSource(nullptr);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["frame_median_ms"] = 1e3 * benchframes::Median(frames);
    state.counters["frame_p99_ms"] = 1e3 * benchframes::Percentile(frames, 0.99);
    state.counters["frame_max_ms"] = 1e3 * *std::max_element(frames.begin(), frames.end());
}
BENCHMARK_CAPTURE(BM_TenTimesThePace, TextItems, &kTexts)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK_CAPTURE(BM_TenTimesThePace, Dials, &kDials)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char** argv)
{
    std::string home;
    return RunQuickBenchmarksInOwnHome(argc, argv, home, [] {
        for (const char* font : { ":/Roboto-Regular.ttf", ":/Roboto-Bold.ttf" })
            QFontDatabase::addApplicationFont(QString::fromLatin1(font));
        InstallDisplayWindowFactory();
    });
}
