#include "app/Startup.h"

#include "app/DlgFindPlace.h"
#include "app/MessageBoxDlg.h"
#include "app/MyNotificationUI.h"
#include "app/PaintedItemRepaint.h"
#include "app/PointerDeviceTypeDetection.h"
#include "app/SingleApplication.h"
#include "app/TerminationSignals.h"
#include "app/VTPopupMenu.h"
#include "app/VeltropeAppModel.h"
#include "app/adaptors/ItemCreators.h"
#include "app/adaptors/OverlayToolItem.h"
#include "app/dialogs/AltitudeDialog.h"
#include "app/dialogs/AxisDialog.h"
#include "app/dialogs/ChooseFolderDialog.h"
#include "app/dialogs/ConnectionSetupDialogs.h"
#include "app/dialogs/Dlg_cloud_sign_in.h"
#include "app/dialogs/Dlg_edit_mark.h"
#include "app/dialogs/Dlg_edit_route.h"
#include "app/dialogs/Dlg_edit_track.h"
#include "app/dialogs/Dlg_gps_setup.h"
#include "app/dialogs/Dlg_map_list.h"
#include "app/dialogs/FileOpenSaveDialog.h"
#include "app/dialogs/MapSettingsDialog.h"
#include "app/dialogs/ProgressDialog.h"
#include "app/dialogs/RenameDialog.h"
#include "app/dialogs/RouteSettingsDialog.h"
#include "app/dialogs/StartTimerDialog.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "core/geo/ElevationData.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/settings/PersistantData.h"
#include "core/web/ActiveDownloads.h"
#include "displayviews/PageSet.h"
#include "displayviews/items/GpsItems.h"
#include "displayviews/items/ProfileItem.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/device/DeviceBattery.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "mapstore/catalogue/CatalogueServices.h"
#include "mapstore/flow/MapDownloadFlow.h"
#include "mapstore/packages/PackageServices.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/autosave/UserObjectsAutosave.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/routing/RouteOptimisation.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackServices.h"
#include "platform/Folders.h"
#include "platform/KeepAwake.h"
#include "platform/NumericLocale.h"
#include "shell/StatusText.h"
#include "shell/UserData.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

#include <chrono>

namespace {

const char* const kSettingsName = "veltrope";
const char* const kMainWindowUrl = "qrc:/main.qml";
const char* const kOrganizationDomain = "veltrope.example";
const char* const kSampleChartName = "ijsselmeer";
// A running instance that is loading its data answers late.
constexpr int kGuardTimeoutMs = 1000;
// A second start waits this long for the running instance to take its
// command line: the instance takes it between the steps of its own start,
// which on a busy machine run for seconds each, and a start that gave up
// sooner would lose the files it was handed.
constexpr int kHandOverTimeoutMs = 30000;

QQmlApplicationEngine* g_engine = nullptr;

// Publishes the engine for as long as it lives.
class EngineScope {
public:
    explicit EngineScope(QQmlApplicationEngine& engine) { g_engine = &engine; }
    ~EngineScope() { g_engine = nullptr; }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
};

void AddApplicationFonts()
{
    for (const char* font : { ":/Roboto-Regular.ttf", ":/Roboto-Bold.ttf", ":/Roboto-Italic.ttf" })
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
}

void OnWindowActiveChanged(const QQuickWindow& window)
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    if (!model)
        return;
    if (window.isActive())
        emit model->applicationDidBecomeActive();
    else
        emit model->applicationWillResignActive();
}

// Runs once the main window exists, inside the event loop.
void OnRootObjectCreated(
    QObject* object, const QUrl& url, const QUrl& mainWindowUrl, const std::vector<std::string>& keptArguments)
{
    if (!object && url == mainWindowUrl) {
        qCritical("The main window could not be created");
        QCoreApplication::exit(-1);
        return;
    }
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window)
        return;
    window->setIcon(QIcon(QStringLiteral(":/appicon.png")));
    if (const QScreen* screen = window->screen()) {
        qDebug().nospace() << "devicePixelRatio: " << screen->devicePixelRatio()
                           << ", ldpi: " << screen->logicalDotsPerInch() << ", pdpi: " << screen->physicalDotsPerInch();
        SetDevicePixelRatio(screen->devicePixelRatio());
    }
    QObject::connect(window, &QQuickWindow::activeChanged, window, [window] { OnWindowActiveChanged(*window); });
    CDataConnection::OpenConnection();
    if (CVeltropeAppModel* model = CVeltropeAppModel::Instance())
        model->OpenUrlOrFile(keptArguments);
    UpdateKeepAwake();
}

// Closes the windows that are still open when the loop ends other than by
// closing them (a termination signal): the main window keeps its place
// that way, and its rendering resources go before the engine does.
void CloseOpenWindows(const QQmlApplicationEngine& engine)
{
    for (QObject* root : engine.rootObjects()) {
        if (auto* window = qobject_cast<QQuickWindow*>(root); window && window->isVisible())
            window->close();
    }
}

KeepAwakeInputs CurrentKeepAwakeInputs()
{
    const COwnShipSettings& ownShip = OwnShipSettings();
    KeepAwakeInputs inputs;
    inputs.screenKeepAlive = ownShip.screenKeepAlive;
    inputs.recordInBackground = ownShip.recordInBackgroundMode != 0;
    inputs.recordingTrack = TrackManager().IsRecording();
    inputs.downloadRunning = !ActiveDownloadNames().empty();
    return inputs;
}

// Applies the keep-awake state again whenever recording starts or stops: a
// recording in the background keeps the computer awake.
class RecordingKeepAwake final : public Listener<CTrackManager> {
public:
    void OnUpdate(CTrackManager&) override { UpdateKeepAwake(); }
};

// The list of installed maps, with what the scan found and how long it took.
// The sample chart is copied into the "builtin" folder first, so that the
// list finds it there like any installed map, its place names beside it.
void LoadInstalledMaps()
{
    InstallMapPackageServices();
    InstallFreeMapSearch();
    InstallMapDownloadFlow();
    GetBuiltinPath(kSampleChartName, "LICENSE");
    GetBuiltinPath(kSampleChartName, "vtc");
    GetBuiltinPath(kSampleChartName, "vtq");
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

// A second start: the command line goes to the first, joined by NUL so that
// arguments keep their blanks. Files are named by their absolute paths,
// since the first instance runs in a folder of its own.
int HandOverToPrimary(SingleApplication& application)
{
    qDebug("App already running.");
    QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i - 1] == QLatin1String("-profile"))
            continue;
        if (const QFileInfo file(arguments[i]); file.exists())
            arguments[i] = file.absoluteFilePath();
    }
    const QByteArray message = arguments.join(QChar(u'\0')).toUtf8();
    if (!application.sendToPrimary(message, kHandOverTimeoutMs)) {
        qWarning("The running instance did not take the command line within %d ms", kHandOverTimeoutMs);
        return 1;
    }
    return 0;
}

// The data folder as the guard knows it: its path with the links resolved,
// so that two ways of writing one folder name one instance.
QString DataFolderKey()
{
    const QString folder = QString::fromStdString(GetAppDataPath());
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

// The page set shown, whose pages can follow a race start.
CDisplayViewPageSet* CurrentPageSet()
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    return model ? model->Arrangements().GetCurrentPageSet() : nullptr;
}

// The overlays button of the pages opens the model's overlay list.
void InstallOverlayListHandler()
{
    SetOverlayListHandler([](VT_HWND window) {
        if (CVeltropeAppModel* model = CVeltropeAppModel::Instance())
            model->showOverlaysList(qobject_cast<QQuickItem*>(window.item));
    });
}

// Profiles open in the profile item of the page shown, which gets one when
// it has none.
void InstallProfileItemPlacement()
{
    InstallProfileItem({
        [] { return CVeltropeAppModel::FindDisplayItem(CDisplayProfileItem::kTypeId, false); },
        []() -> CDisplayView* {
            CDisplayViewPageSet* pageSet = CurrentPageSet();
            return pageSet ? pageSet->GetCurrentPage() : nullptr;
        },
    });
}

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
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

QQmlApplicationEngine* ApplicationEngine()
{
    return g_engine;
}

bool LoadUserData()
{
    LoadInstalledMaps();
    LoadMarksAndRoutes();
    LoadTracks();
    const std::string dataFolder = GetAppDataPath();
    OwnShip().LoadPath(dataFolder + COverlayGPSPosition::kFileName, {}, COverlayGPSPosition::kFileTypeId);
    if (OwnShip().mode != CDataAltitude::kOff)
        MZElevationData::CreateShared();
    return true;
}

bool SaveUserData()
{
    // Each part but the own-ship state says its own failure.
    bool saved = SaveMarksAndRoutes();
    saved = SaveTracks() && saved;
    const std::string ownShipFile = GetAppDataPath() + COverlayGPSPosition::kFileName;
    if (!OwnShip().SavePath(ownShipFile, {}, COverlayGPSPosition::kFileTypeId)) {
        ReportSaveFailure("The own-ship state");
        saved = false;
    }
    saved = PersistantData::SaveAll() && saved;
    if (CVeltropeAppModel* model = CVeltropeAppModel::Instance())
        saved = model->Arrangements().Save() && saved;
    return saved;
}

int RunMainWindow(const CommandLine& commandLine)
{
    UseBasicRenderLoop();
    QQmlApplicationEngine engine;
    const EngineScope engineScope(engine);
    AddApplicationFonts();
    PersistantData::LoadAll(kSettingsName);
    InstallMarkServices();
    InstallTrackServices();
    InstallChartToolServices();
    LoadUserData();
    // A request that a crash left holds the account's credential.
    DeleteLeftoverSyncFile();
    SetSaveUserDataHandler(SaveUserData);
    SetKeepAwakeInputSource(CurrentKeepAwakeInputs);
    const RecordingKeepAwake recordingKeepAwake;
    SetPaintedItemRepaintHandler(RepaintPaintedItem);
    InstallDisplayWindowFactory();
    InstallOverlayToolItemFactory();
    const PopupMenus popupMenus;

    const QUrl mainWindowUrl(QString::fromLatin1(kMainWindowUrl));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &engine,
        [mainWindowUrl, keptArguments = commandLine.keptArguments](
            QObject* object, const QUrl& url) { OnRootObjectCreated(object, url, mainWindowUrl, keptArguments); },
        Qt::QueuedConnection);
    engine.load(mainWindowUrl);

    MyNotificationUI alerts([&engine] { return MainWindowItem(engine); });
    UserNotifications().AddUserInterface(&alerts);

    const TerminationSignals terminationSignals;
    int result = 0;
    {
        const RunHeartbeatUntilShutdown heartbeat;
        const CUserObjectsAutosave autosave;
        const CDeviceBatteryMonitor batteryMonitor;
        result = QCoreApplication::exec();
    }
    CDataConnection::CloseConnection();
    CloseOpenWindows(engine);
    // A route sent for optimisation is saved as it was.
    AbandonRouteOptimisation();
    SaveUserData();
    return result;
}

int RunApplication(int argc, char** argv)
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // One instance per user and data folder, whichever program file or
    // version starts it: they all share the folder's files, while a start
    // with another home has a folder, and so an instance, of its own. The
    // names, which name the folder, are set before the guard.
    const std::string profile = ParseCommandLine(ArgumentsOf(argc, argv)).profile;
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrope"));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(kOrganizationDomain));
    QCoreApplication::setApplicationName(QString::fromStdString(profile));
    SingleApplication application(argc, argv, true,
        SingleInstance::kPerUser | SingleInstance::kIgnoreVersion | SingleInstance::kIgnoreProgramPath, kGuardTimeoutMs,
        DataFolderKey());
    if (application.isSecondaryInstance())
        return HandOverToPrimary(application);

    UseCNumericLocale();
    InstallMessageBoxes();
    InstallFileChooser();
    InstallFolderChooser();
    InstallOdometerDialog();
    InstallStaticTextDialog();
    InstallAltitudeDialog();
    InstallMapSettingsDialog(CurrentPageSet);
    InstallRouteSettingsDialog();
    InstallGPSSetupDialog();
    InstallProgressDialog();
    InstallFindPlaceDialog();
    InstallMapListDialog();
    InstallMarkEditor();
    InstallRouteEditor();
    InstallTrackEditor();
    InstallStartTimerDialog(CurrentPageSet);
    InstallAxisDialog();
    InstallConnectionSetupDialogs();
    InstallOverlayListHandler();
    InstallProfileItemPlacement();
    InstallCloudSignInDialog();
    PointerDeviceTypeDetection pointerDevices;
    application.installEventFilter(&pointerDevices);
    return RunMainWindow(ParseCommandLine(QCoreApplication::arguments()));
}
