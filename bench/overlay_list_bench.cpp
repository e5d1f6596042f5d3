// The overlay list over 10,000 marks in 200 categories (ten below each of
// 20 regions), 1,000 routes and 1,000 tracks:
// - opening the list, from "List Overlays" to its first frame (target
//   under 300 ms), its categories closed and all open as the previous
//   opening left them;
// - a search keystroke, from the key typed into the search field to the
//   next frame (target under 50 ms): the first letter of "Mark", and a
//   digit narrowing "Mark 12" to a dozen rows;
// - the floor: the same rows in a QStandardItemModel under a plain
//   TreeView of QtQuick, made from their texts to the first frame, and
//   filtered by a QSortFilterProxyModel to the next frame.
// And the half of a route optimisation after the request: a directions
// reply of 100,000 points (0.2 MB of encoded polylines) held by a loopback
// server until released, from the release to the route holding its new
// waypoints (target under 100 ms); the reading of the same file alone; and
// as a reference `xmllint --noout` on the same points as a GPX track.
//
// Runs offscreen with the software renderer in a home folder of its own, in
// a main window of 1024 x 768. Times are real times.

#include "MainWindowDialogs.h"
#include "QmlWindow.h"
#include "QuickBenchmarks.h"

#include "bench/ToolRun.h"

#include "app/MessageBoxDlg.h"
#include "app/adaptors/ItemCreators.h"
#include "app/dialogs/Dlg_overlay_list.h"
#include "core/geo/LocalFrame.h"
#include "core/web/Endpoints.h"
#include "overlays/list/OverlayCategories.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/routing/Directions.h"
#include "overlays/routing/RouteOptimisation.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/NumericLocale.h"
#include "shell/TreeModel.h"
#include "standin/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using ostrel::test::LoopbackHttpServer;

constexpr int kMarks = 10'000;
constexpr int kRegions = 20;
constexpr int kPlacesPerRegion = 10;
constexpr int kRoutes = 1'000;
constexpr int kWaypointsPerRoute = 5;
constexpr int kTracks = 1'000;
constexpr int kPointsPerTrack = 100;
constexpr double kLatitude = 52.0;
constexpr double kLongitude = 5.0;

std::string g_home;

std::string HomeFile(const char* name)
{
    return g_home + "/" + name;
}

// The position `east` and `north` metres from 52 N 5 E.
void Near(double east, double north, double& latitude, double& longitude)
{
    CLocalFrame frame;
    frame.Init(kLatitude, kLongitude);
    frame.FromXY(east, north, latitude, longitude);
}

// The marks spread over 50 km square, each region's places together; every
// tenth mark commented. The routes and tracks stay in their default rows.
void FillManagers()
{
    for (int i = 0; i < kMarks; ++i) {
        auto mark = std::make_unique<COverlayMark>();
        mark->name = "Mark " + std::to_string(i + 1);
        const int category = i % (kRegions * kPlacesPerRegion);
        char path[32];
        std::snprintf(path, sizeof path, "Region %02d:Place %d", category / kPlacesPerRegion + 1,
            category % kPlacesPerRegion + 1);
        mark->category = path;
        if (i % 10 == 0)
            mark->comment = "Good holding in sand";
        Near((i % 100) * 500.0, (i / 100) * 500.0, mark->latitude, mark->longitude);
        mark->created = 1.7e9 + i;
        MarkManager().AppendMark(std::move(mark));
    }
    for (int r = 0; r < kRoutes; ++r) {
        auto route = std::make_unique<COverlayRoute>();
        route->name = "Route " + std::to_string(r + 1);
        for (int w = 0; w < kWaypointsPerRoute; ++w) {
            std::unique_ptr<COverlayMark> waypoint = MarkManager().NewWaypoint();
            Near(r * 40.0 + w * 2'000.0, w % 2 * 1'500.0, waypoint->latitude, waypoint->longitude);
            route->waypoints.push_back(std::move(waypoint));
        }
        route->AdoptWaypoints();
        MarkManager().AppendRoute(std::move(route));
    }
    for (int t = 0; t < kTracks; ++t) {
        COverlayTrack& track = TrackManager().AppendNewTrack("Track " + std::to_string(t + 1));
        for (int i = 0; i < kPointsPerTrack; ++i) {
            TrackPoint point;
            Near(i * 20.0, t * 40.0 + (i % 7) * 3.0, point.latitude, point.longitude);
            point.time = 1.7e9 + t * 86'400.0 + i * 5.0;
            track.AddPoint(point, false);
        }
    }
}

// Each case with the list's categories closed and open, in real time.
void ClosedAndOpen(benchmark::internal::Benchmark* cases)
{
    cases->ArgName("open")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The main window with the overlay list as the overlays menu opens it.
class OverlayListWindow : public benchwindow::MainWindow {
public:
    void Open() { CVeltropeAppModel::Instance()->showOverlaysList(dialogParent); }
    CDlg_overlay_list& List() const
    {
        CDlg_overlay_list* list = Shown<CDlg_overlay_list>();
        if (!list)
            qFatal("the overlay list is not open");
        return *list;
    }
    void CloseList() { Close<CDlg_overlay_list>(1); }
    // The rows the tree view shows, closed categories' rows not counted.
    int ViewRows() const
    {
        auto* view = List().findChild<QQuickItem*>(QStringLiteral("overlayTree"));
        return view ? view->property("rows").toInt() : 0;
    }

    // Opens every category of the list, which keeps them open for the
    // next opening.
    void OpenEveryCategory()
    {
        Open();
        CTreeModel& model = *List().Model();
        std::vector<std::string> paths;
        const std::function<void(TreeViewNode&)> collect = [&](TreeViewNode& node) {
            for (TreeViewNode* child : node.children) {
                if (IsCategoryRow(*child)) {
                    paths.push_back(child->GetPath());
                    collect(*child);
                }
            }
        };
        collect(model.root);
        for (const std::string& path : paths)
            model.expandPath(QString::fromStdString(path));
        SecondsToNextFrame(*window, [this] { window->update(); });
        CloseList();
    }
};

// The outline of open categories the next opening starts from.
void StartClosed()
{
    std::remove(CDlg_overlay_list::OutlinePath().c_str());
}

void BM_OverlayListOpenToFirstFrame(benchmark::State& state)
{
    const bool open = state.range(0) != 0;
    OverlayListWindow main;
    StartClosed();
    if (open)
        main.OpenEveryCategory();
    int rows = 0;
    benchwindow::TimeToFirstFrame(
        state, *main.window, [&main] { main.Open(); },
        [&main, &rows] {
            rows = main.ViewRows();
            main.CloseList();
        });
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OverlayListOpenToFirstFrame)->Apply(ClosedAndOpen);

// Types the key into the window's focused item.
void TypeKey(QQuickWindow& window, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QGuiApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QGuiApplication::sendEvent(&window, &release);
}

void TypeText(QQuickWindow& window, const QString& text)
{
    for (const QChar character : text)
        TypeKey(window, static_cast<Qt::Key>(character.toUpper().unicode()), QString(character));
}

// Each iteration types the last character of `search` after the others,
// to the next frame; the backspace that follows is not timed.
void BM_OverlayListSearchKeystroke(benchmark::State& state, const QString& search)
{
    const bool open = state.range(0) != 0;
    OverlayListWindow main;
    StartClosed();
    if (open)
        main.OpenEveryCategory();
    main.Open();
    auto* field = main.List().findChild<QQuickItem*>(QStringLiteral("searchField"));
    if (!field)
        qFatal("no search field");
    field->forceActiveFocus();
    TypeText(*main.window, search.chopped(1));
    SecondsToNextFrame(*main.window, [&main] { main.window->update(); });
    int rows = 0;
    for (auto _ : state) {
        state.SetIterationTime(SecondsToNextFrame(*main.window, [&] { TypeText(*main.window, search.right(1)); }));
        state.PauseTiming();
        rows = main.ViewRows();
        SecondsToNextFrame(*main.window, [&main] { TypeKey(*main.window, Qt::Key_Backspace, {}); });
        state.ResumeTiming();
    }
    if (field->property("text").toString() != search.chopped(1))
        state.SkipWithError("the search field did not take the keys");
    state.counters["rows"] = rows;
    main.CloseList();
}
BENCHMARK_CAPTURE(BM_OverlayListSearchKeystroke, first_letter, QStringLiteral("M"))->Apply(ClosedAndOpen);
BENCHMARK_CAPTURE(BM_OverlayListSearchKeystroke, narrowing, QStringLiteral("Mark 123"))->Apply(ClosedAndOpen);

// The floor: the list's rows as texts, each object under the levels of its
// category, in a QStandardItemModel under QtQuick's TreeView.
struct FloorRow {
    QStringList levels;
    QString name;
    QString description;
};

std::vector<FloorRow> FloorRows()
{
    std::vector<FloorRow> rows;
    const CLocalFrame reference;
    for (const ListedObject& listed : ListedOverlayObjects()) {
        rows.push_back({ QString::fromStdString(ListedPath(listed)).split(QLatin1Char(':')),
            QString::fromStdString(listed.object->name),
            QString::fromStdString(listed.object->GetDescription(reference)) });
    }
    return rows;
}

void FillFloorModel(QStandardItemModel& model, const std::vector<FloorRow>& rows)
{
    std::map<QString, QStandardItem*> categories;
    const auto category = [&](const QStringList& levels) {
        QStandardItem* parent = model.invisibleRootItem();
        QString path;
        for (const QString& level : levels) {
            path += level + QLatin1Char(':');
            QStandardItem*& item = categories[path];
            if (!item) {
                item = new QStandardItem(level);
                parent->appendRow(item);
            }
            parent = item;
        }
        return parent;
    };
    for (const FloorRow& row : rows) {
        auto* item = new QStandardItem(row.name);
        item->setToolTip(row.description);
        category(row.levels)->appendRow(item);
    }
}

constexpr const char* kPlainTree = "import QtQuick\nimport QtQuick.Controls\n"
                                   "TreeView { clip: true; delegate: TreeViewDelegate {} }\n";
constexpr QSize kListSize(500, 640);

void ExpandAll(QmlWindow& tree)
{
    QMetaObject::invokeMethod(tree.item.get(), "expandRecursively");
}

void BM_FloorOpenToFirstFrame(benchmark::State& state)
{
    const bool open = state.range(0) != 0;
    const std::vector<FloorRow> rows = FloorRows();
    QmlWindow tree(kPlainTree, kListSize);
    for (auto _ : state) {
        QStandardItemModel model;
        state.SetIterationTime(tree.SecondsToFrameAfter([&] {
            FillFloorModel(model, rows);
            tree.SetModel(&model);
            if (open)
                ExpandAll(tree);
        }));
        state.PauseTiming();
        state.counters["rows"] = tree.item->property("rows").toInt();
        tree.SetModel(nullptr);
        tree.SecondsToFrameAfter([&] { tree.window.update(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloorOpenToFirstFrame)->Apply(ClosedAndOpen);

// The filter of the search's last text after the others, to the next
// frame; the open variant opens every row left.
void BM_FloorFilterToNextFrame(benchmark::State& state, const QString& search)
{
    const bool open = state.range(0) != 0;
    QStandardItemModel model;
    FillFloorModel(model, FloorRows());
    QSortFilterProxyModel filtered;
    filtered.setSourceModel(&model);
    filtered.setRecursiveFilteringEnabled(true);
    filtered.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QmlWindow tree(kPlainTree, kListSize);
    tree.SetModel(&filtered);
    const auto filter = [&](const QString& text) {
        filtered.setFilterFixedString(text);
        if (open)
            ExpandAll(tree);
    };
    tree.SecondsToFrameAfter([&] { filter(search.chopped(1)); });
    for (auto _ : state) {
        state.SetIterationTime(tree.SecondsToFrameAfter([&] { filter(search); }));
        state.PauseTiming();
        state.counters["rows"] = tree.item->property("rows").toInt();
        tree.SecondsToFrameAfter([&] { filter(search.chopped(1)); });
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_FloorFilterToNextFrame, first_letter, QStringLiteral("M"))->Apply(ClosedAndOpen);
BENCHMARK_CAPTURE(BM_FloorFilterToNextFrame, narrowing, QStringLiteral("Mark 123"))->Apply(ClosedAndOpen);

// The directions reply: a winding road east from 52 N 5 E, a point every
// 5 m swinging 40 m either side of its line every 400 m, in steps of 1,000
// points that share their ends.
constexpr int kReplyPoints = 100'000;
constexpr int kPointsPerStep = 1'000;

struct RoadPoint {
    double latitude;
    double longitude;
};

const std::vector<RoadPoint>& Road()
{
    static const std::vector<RoadPoint> road = [] {
        std::vector<RoadPoint> points(kReplyPoints);
        for (int i = 0; i < kReplyPoints; ++i) {
            const double east = i * 5.0;
            Near(east, 40.0 * std::sin(east / 400.0 * 2 * std::numbers::pi), points[i].latitude, points[i].longitude);
        }
        return points;
    }();
    return road;
}

// The value in the polyline format's 5-bit groups.
void EncodeValue(std::int64_t value, std::string& text)
{
    auto bits = static_cast<std::uint64_t>(value < 0 ? ~(value << 1) : value << 1);
    while (bits >= 0x20) {
        text += static_cast<char>((0x20 | (bits & 0x1f)) + 63);
        bits >>= 5;
    }
    text += static_cast<char>(bits + 63);
}

std::string EncodePolyline(const RoadPoint* first, const RoadPoint* end)
{
    std::string text;
    std::int64_t latitude = 0;
    std::int64_t longitude = 0;
    for (const RoadPoint* point = first; point != end; ++point) {
        const auto nextLatitude = static_cast<std::int64_t>(std::llround(point->latitude * 1e5));
        const auto nextLongitude = static_cast<std::int64_t>(std::llround(point->longitude * 1e5));
        EncodeValue(nextLatitude - latitude, text);
        EncodeValue(nextLongitude - longitude, text);
        latitude = nextLatitude;
        longitude = nextLongitude;
    }
    return text;
}

QByteArray DirectionsReply()
{
    const std::vector<RoadPoint>& road = Road();
    std::string xml = "<?xml version=\"1.0\"?>\n<DirectionsResponse><status>OK</status><route>"
                      "<summary>Coast road</summary><leg>";
    for (int start = 0; start < kReplyPoints - 1; start += kPointsPerStep) {
        const int end = std::min(start + kPointsPerStep + 1, kReplyPoints);
        xml += "<step><maneuver>Keep left at " + std::to_string(start / kPointsPerStep + 1)
            + "</maneuver><polyline><points>" + EncodePolyline(&road[start], road.data() + end)
            + "</points></polyline></step>";
    }
    xml += "<duration><value>18000</value><text>5 hours</text></duration>"
           "<start_address>Kade 1</start_address><end_address>Dijkweg 40</end_address>"
           "</leg></route></DirectionsResponse>\n";
    return QByteArray::fromStdString(xml);
}

// The reply, kept in a file once.
const std::string& DirectionsReplyFile()
{
    static const std::string path = [] {
        const std::string file = HomeFile("directions-reply.xml");
        std::ofstream(file, std::ios::binary) << DirectionsReply().toStdString();
        return file;
    }();
    return path;
}

// The route optimised: the road's ends.
COverlayRoute& RoadEnds()
{
    auto route = std::make_unique<COverlayRoute>();
    route->name = "Along the coast";
    for (const RoadPoint& end : { Road().front(), Road().back() }) {
        std::unique_ptr<COverlayMark> waypoint = MarkManager().NewWaypoint();
        waypoint->latitude = end.latitude;
        waypoint->longitude = end.longitude;
        route->waypoints.push_back(std::move(waypoint));
    }
    route->AdoptWaypoints();
    return MarkManager().AppendRoute(std::move(route));
}

void BM_DirectionsReplyApplied(benchmark::State& state)
{
    const char* const path = "/cgi-bin/directions.cgi";
    LoopbackHttpServer server;
    const QByteArray reply = DirectionsReply();
    server.AddPostHandler(path, [&reply](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200, reply };
    });
    server.SetFault(path, LoopbackHttpServer::Fault::Hold);
    SetEndpoint(WebService::RouteDirections, { false, LoopbackHttpServer::Host(), server.Port() });
    COverlayRoute& route = RoadEnds();
    std::size_t waypoints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartRouteOptimisation({}, kTravelDriving, route);
        RunEventsUntil([&server] { return server.HeldCount() == 1; });
        state.ResumeTiming();
        QElapsedTimer applied;
        applied.start();
        server.ReleaseHeld();
        RunEventsUntil([] { return !IsRouteOptimisationRunning(); });
        state.SetIterationTime(applied.nsecsElapsed() * 1e-9);
        state.PauseTiming();
        waypoints = route.waypoints.size();
        RevertRouteOptimisation({}, route);
        state.ResumeTiming();
    }
    if (waypoints <= 2)
        state.SkipWithError("the reply was not applied");
    state.counters["waypoints"] = static_cast<double>(waypoints);
    state.counters["reply_MB"] = reply.size() / 1e6;
    MarkManager().DeleteRoute(&route);
}
BENCHMARK(BM_DirectionsReplyApplied)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reading of the reply file into a route alone, without the transfer.
void BM_ParseDirections(benchmark::State& state)
{
    const std::string& file = DirectionsReplyFile();
    std::size_t waypoints = 0;
    for (auto _ : state) {
        COverlayRoute route;
        std::string error;
        if (!ParseDirections(file, route, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        waypoints = route.waypoints.size();
        state.PauseTiming();
        route.waypoints.clear();
        state.ResumeTiming();
    }
    state.counters["waypoints"] = static_cast<double>(waypoints);
}
BENCHMARK(BM_ParseDirections)->Unit(benchmark::kMillisecond);

// The road's points as a GPX track, written once.
const std::string& RoadGpx()
{
    static const std::string path = [] {
        const std::string file = HomeFile("road.gpx");
        std::ofstream out(file);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"overlay_list_bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
               "<trk><name>Coast road</name><trkseg>\n";
        char line[96];
        for (const RoadPoint& point : Road()) {
            std::snprintf(
                line, sizeof line, "<trkpt lat=\"%.5f\" lon=\"%.5f\"></trkpt>\n", point.latitude, point.longitude);
            out << line;
        }
        out << "</trkseg></trk>\n</gpx>\n";
        return file;
    }();
    return path;
}

void BM_XmllintRoadGpx(benchmark::State& state)
{
    const std::string& file = RoadGpx();
    for (auto _ : state) {
        const ToolRun run = RunTool({ "xmllint", "--noout", file });
        if (!run.ran) {
            state.SkipWithError("xmllint is missing or failed: no reference");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_XmllintRoadGpx)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQuickBenchmarksInOwnHome(argc, argv, g_home, [] {
        UseCNumericLocale();
        InstallDisplayWindowFactory();
        InstallMessageBoxes();
        FillManagers();
    });
}
