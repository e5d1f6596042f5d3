#include "app/Startup.h"

#include "app/MyNotificationUI.h"
#include "app/PaintedItemRepaint.h"
#include "app/TerminationSignals.h"
#include "app/adaptors/ItemCreators.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "core/geo/ElevationData.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/settings/PersistantData.h"
#include "core/web/ActiveDownloads.h"
#include "displayviews/ArrangementSet.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "mapstore/packages/PackageServices.h"
#include "platform/Folders.h"
#include "platform/KeepAwake.h"
#include "platform/NumericLocale.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>

namespace {

const char* const kSettingsName = "veltrope";
const char* const kMainWindowUrl = "qrc:/main.qml";

void AddApplicationFonts()
{
    for (const char* font : { ":/Roboto-Regular.ttf", ":/Roboto-Bold.ttf", ":/Roboto-Italic.ttf" })
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
}

// Runs once the main window exists, inside the event loop.
void OnRootObjectCreated(QObject* object, const QUrl& url, const QUrl& mainWindowUrl)
{
    if (!object && url == mainWindowUrl) {
        qCritical("The main window could not be created");
        QCoreApplication::exit(-1);
        return;
    }
    if (const auto* window = qobject_cast<QQuickWindow*>(object))
        SetDevicePixelRatio(window->devicePixelRatio());
    UpdateKeepAwake();
}

KeepAwakeInputs CurrentKeepAwakeInputs()
{
    const COwnShipSettings& ownShip = OwnShipSettings();
    KeepAwakeInputs inputs;
    inputs.screenKeepAlive = ownShip.screenKeepAlive;
    inputs.recordInBackground = ownShip.recordInBackgroundMode != 0;
    inputs.downloadRunning = !ActiveDownloadNames().empty();
    return inputs;
}

// The list of installed maps, with what the scan found and how long it took.
void LoadInstalledMaps()
{
    InstallMapPackageServices();
    const auto start = std::chrono::steady_clock::now();
    const CChartList* maps = CChartList::CreateInstance();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    qInfo("Installed maps: %zu found in %.1f ms", maps->Count(), took.count());
}

// The main window's content, where alert boxes show; nullptr before the
// window exists.
QQuickItem* MainWindowItem(const QQmlApplicationEngine& engine)
{
    const QList<QObject*> roots = engine.rootObjects();
    const auto* window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    return window ? window->contentItem() : nullptr;
}

std::string OwnShipFile()
{
    return GetAppDataPath() + COverlayGPSPosition::kFileName;
}

// A missing or damaged own-ship file leaves the own ship as it was.
void LoadUserData()
{
    LoadInstalledMaps();
    OwnShip().LoadPath(OwnShipFile(), {}, COverlayGPSPosition::kFileTypeId);
}

bool SaveUserData()
{
    const bool ownShipSaved = OwnShip().SavePath(OwnShipFile(), {}, COverlayGPSPosition::kFileTypeId);
    return PersistantData::SaveAll() && ownShipSaved;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine commandLine;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-profile")) {
            if (++i < arguments.size())
                commandLine.profile = arguments[i].toStdString();
            continue;
        }
        commandLine.keptArguments.push_back(arguments[i].toStdString());
    }
    return commandLine;
}

void UseBasicRenderLoop()
{
    qputenv("QSG_RENDER_LOOP", "basic");
}

int RunMainWindow(const CommandLine&)
{
    UseBasicRenderLoop();
    QQmlApplicationEngine engine;
    AddApplicationFonts();
    PersistantData::LoadAll(kSettingsName);
    LoadUserData();
    if (OwnShip().mode != CDataAltitude::kOff)
        MZElevationData::CreateShared();
    CDisplayViewArrangementSet pageLayout;
    pageLayout.LoadAtStartup();
    SetKeepAwakeInputSource(CurrentKeepAwakeInputs);
    SetPaintedItemRepaintHandler(RepaintPaintedItem);
    InstallDisplayWindowFactory();

    const QUrl mainWindowUrl(QString::fromLatin1(kMainWindowUrl));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &engine,
        [mainWindowUrl](QObject* object, const QUrl& url) { OnRootObjectCreated(object, url, mainWindowUrl); },
        Qt::QueuedConnection);
    engine.load(mainWindowUrl);

    MyNotificationUI alerts([&engine] { return MainWindowItem(engine); });
    UserNotifications().AddUserInterface(&alerts);

    const TerminationSignals terminationSignals;
    int result = 0;
    {
        const RunHeartbeatUntilShutdown heartbeat;
        result = QCoreApplication::exec();
    }
    SaveUserData();
    pageLayout.Save();
    return result;
}

int RunApplication(int argc, char** argv)
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QGuiApplication application(argc, argv);
    UseCNumericLocale();

    const CommandLine commandLine = ParseCommandLine(QCoreApplication::arguments());
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrope"));
    QCoreApplication::setApplicationName(QString::fromStdString(commandLine.profile));
    return RunMainWindow(commandLine);
}
