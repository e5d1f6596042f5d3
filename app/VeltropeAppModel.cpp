/*
 * Drives the main window. Two page items take turns showing the pages of the current page set: a
 * slide fills the spare one, swaps the two and signals the movement. Attaching the items only
 * starts a timer; the relayout it triggers attaches the first page and then releases the link
 * command and the arguments that waited for one. The constructor installs handlers for lower
 * layers and the destructor takes them back, while the static services reach the live model
 * through one file-wide pointer. Linked chart files close the open charts before the download, and
 * these reopen when nothing was imported.
 */
#include "app/VeltropeAppModel.h"

#include "app/AppLinks.h"
#include "app/FileImport.h"
#include "app/MainMenus.h"
#include "app/SingleApplication.h"
#include "app/Startup.h"
#include "app/UserEngagement.h"
#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/QuickChartWindow.h"
#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_overlay_list.h"
#include "app/dialogs/Dlg_pages_list.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "charts/maplist/MapStoreFolder.h"
#include "charts/view/ChartViewSettings.h"
#include "charts/view/QuickChartView.h"
#include "core/files/PathUtils.h"
#include "core/geometry/Bounds.h"
#include "core/settings/KeyValueFile.h"
#include "core/text/ColourText.h"
#include "core/web/Endpoints.h"
#include "core/web/WebProgressDownload.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "displayviews/items/ChartToolbar.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/race/DistanceToStart.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/Busy.h"
#include "shell/DoneButton.h"
#include "shell/MainWindowHooks.h"
#include "shell/OpenChartsHooks.h"
#include "shell/OpenDialogs.h"
#include "shell/OpenLink.h"
#include "shell/PointerInput.h"
#include "shell/ScreenResolution.h"
#include "shell/StatusText.h"
#include "shell/TreeModel.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Not owned. The constructor sets it and the destructor clears it, so code that goes through it
// tests for null first.
CVeltropeAppModel* g_model = nullptr;

// A link's scale 1:25,000 is the chart views' zoom value 1.
constexpr double kLinkScalePerZoom = 25000.0;
// Written without the dot, as HasExtension takes it; ChartFileOf puts the dot in front itself.
constexpr const char* kChartFileExtension = "vtc";
constexpr const char* kPackageExtension = "vtpkg";

// A link to the chunk or data file of a chart opens the chart file.
std::string ChartFileOf(const std::string& path)
{
    // For example "harbour.vc3" and "harbour.ved" both become "harbour.vtc", while a path with
    // another extension comes back as it was.
    if (HasExtension(path, "vc3") || HasExtension(path, "ved"))
        return ReplaceFileExtension(path, std::string(".") + kChartFileExtension);
    return path;
}

// Touch is asked first and wins should both flags be set. Without a model both questions answer
// false, so the result is Mouse.
PointerInputKind LastPointerInput()
{
    if (CVeltropeAppModel::IsTouchInput())
        return PointerInputKind::Touch;
    if (CVeltropeAppModel::IsPenInput())
        return PointerInputKind::Pen;
    return PointerInputKind::Mouse;
}

// The array reference fixes the length at kPageIds. The copy has no bound of its own, so
// CDisplayView::Signature must hold at least that many entries; further ones stay zero.
void ShowStartPage(const std::uint32_t (&signature)[CDataStartTimer::kPageIds])
{
    CDisplayView::Signature wanted {};
    std::copy(std::begin(signature), std::end(signature), wanted.begin());
    CVeltropeAppModel::ShowPageMatching(wanted);
}

} // namespace

// The resolution is a default until attachCurrentPageToItem reads the real screen, because the
// item need not be in a window yet.
CVeltropeAppModel::CVeltropeAppModel(QQuickItem* parent)
    : QQuickItem(parent)
    , m_physicalDpi(kDefaultPhysicalDpi)
{
    m_relayoutTimer.setSingleShot(true);
    m_relayoutTimer.setInterval(kRelayoutDelayMs);
    connect(&m_relayoutTimer, &QTimer::timeout, this, &CVeltropeAppModel::Relayout);
    // The layout is read before g_model is set, so the static services do not meet a model whose
    // page sets are still unread.
    m_arrangements.LoadAtStartup();
    g_model = this;
    // The cast gives null when the program runs with another application class; then no messages
    // from other instances are connected.
    if (auto* application = qobject_cast<SingleApplication*>(QCoreApplication::instance()))
        connect(application, &SingleApplication::receivedMessage, this, &CVeltropeAppModel::messageFromAnotherInstance);
    SetStatusTextHandler([](const std::string& text) { SetStatusText(text); });
    SetBusyHandlers([](const std::string& text) { BeginBusy(text); }, [] { EndBusy(); });
    SetPointerInputHandler(LastPointerInput);
    SetControlKeyHandler([] { return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier); });
    SetStartPageHandler(ShowStartPage);
    // These handlers hold a plain pointer to the model. One that captures it here must be taken
    // back in the destructor, or a lower layer would call into a destroyed object.
    SetOpenChartsHandlers([this] { closeAllMapsPendingDownload(); }, [this] { reopenAllMapsAfterDownload(); });
    SetDoneButtonChangedHandler([this] { UpdateShowDoneButton(); });
    SetDialogsOpenHandler([this](bool anyOpen) { OnDialogsOpen(anyOpen); });
    SetScreenLockHandler([this] { emit screenLocked(); });
    StartRatingPromptTimer();
    // The parent and the page item are looked up at each call, so a parent set after construction
    // and a swap of the page items are both seen.
    SetMainWindowHooks({ [this] { return static_cast<QObject*>(parentItem()); },
        [this] { return static_cast<QObject*>(m_currentItem.data()); }, [this] { return m_landscape; },
        FocusTopDialogOrPage, [this](const std::string& tag) { showHelpForTag(QString::fromStdString(tag)); },
        [](double minLat, double minLon, double maxLat, double maxLon) {
            // The order changes here: the hook gets south, west, north, east, but CBounds takes
            // both longitudes first. So 50, 1, 52, 3 becomes { 1, 3, 50, 52 }.
            GotoLocation(CBounds { minLon, maxLon, minLat, maxLat });
        },
        RequestInteractive });
}

CVeltropeAppModel::~CVeltropeAppModel()
{
    // The handlers go while all members are still alive, since several of them use the model
    // directly.
    SetMainWindowHooks({});
    SetScreenLockHandler(nullptr);
    SetDialogsOpenHandler(nullptr);
    SetDoneButtonChangedHandler(nullptr);
    SetOpenChartsHandlers(nullptr, nullptr);
    SetStartPageHandler(nullptr);
    SetControlKeyHandler(nullptr);
    SetPointerInputHandler(nullptr);
    SetBusyHandlers(nullptr, nullptr);
    SetStatusTextHandler(nullptr);
    // A failure is only logged now: the status line went with the window.
    m_arrangements.Save();
    // From here the static services answer as they do without a model, while the members are still
    // to be destroyed.
    g_model = nullptr;
}

CVeltropeAppModel* CVeltropeAppModel::Instance()
{
    return g_model;
}

// Pages.

void CVeltropeAppModel::attachCurrentPageToItem(QQuickItem* item_current, QQuickItem* alt_item)
{
    // An item outside a window, or a window without a screen, leaves everything as it was: no
    // items are taken over and no layout is started.
    QQuickWindow* shownIn = item_current ? item_current->window() : nullptr;
    QScreen* screen = shownIn ? shownIn->screen() : nullptr;
    if (!screen)
        return;
    SetDevicePixelRatio(shownIn->devicePixelRatio());
    m_physicalDpi = UsablePhysicalDpi(screen->physicalDotsPerInch());
    m_currentItem = qobject_cast<CDisplayViewPage*>(item_current);
    m_spareItem = qobject_cast<CDisplayViewPage*>(alt_item);
    // The items must be set before this call, which does nothing without a current one. No page
    // shows yet: Relayout attaches the first one when the timer fires.
    widthOrHeightChanged();
    emit pagesChanged();
}

void CVeltropeAppModel::detachItem(QQuickItem* item)
{
    auto* pageItem = qobject_cast<CDisplayViewPage*>(item);
    // An item that has become the current one again is left alone, so a late request from an
    // earlier slide does not empty the page on show.
    if (pageItem && pageItem != m_currentItem)
        pageItem->DetachPage();
}

bool CVeltropeAppModel::hasPages() const
{
    // Before an arrangement is selected there is no current page set; the first set then stands
    // in, so the property has an answer early on.
    const CDisplayViewPageSet* pageSet = m_arrangements.CurrentPageSet();
    if (!pageSet && !m_arrangements.PageSets().empty())
        pageSet = m_arrangements.PageSets().front().get();
    return pageSet && pageSet->Pages().size() > 1;
}

void CVeltropeAppModel::nextPage()
{
    // Both items are tested before the set is asked for its next page, because Slide uses the
    // spare one without a test of its own.
    if (m_currentItem && m_spareItem && hasPages())
        Slide(m_arrangements.GetCurrentPageSet()->NextPage(), +1);
}

void CVeltropeAppModel::previousPage()
{
    if (m_currentItem && m_spareItem && hasPages())
        Slide(m_arrangements.GetCurrentPageSet()->PreviousPage(), -1);
}

void CVeltropeAppModel::SwitchToPage(CDisplayView* page)
{
    // The page to show is read back from the set below, so the window follows what the set holds
    // as current and not the argument.
    m_arrangements.GetCurrentPageSet()->SetCurrentPage(page);
    if (m_currentItem && m_spareItem)
        Slide(m_arrangements.GetCurrentPageSet()->GetCurrentPage(), +1);
}

void CVeltropeAppModel::Slide(CDisplayView* page, int direction)
{
    // Parks the spare item just outside the window on the side it comes from: with a width of 800,
    // direction +1 gives x = 800 and -1 gives x = -800. Both page items must exist here.
    m_spareItem->setX(direction * m_spareItem->width());
    m_spareItem->AttachPage(page);
    // Swapped before the signal, so whoever handles it already finds the new page as current. The
    // spare item is now the old page, which is why it is passed first.
    std::swap(m_currentItem, m_spareItem);
    emit transition(m_spareItem, m_currentItem, direction);
    FocusShownPage();
}

void CVeltropeAppModel::ReloadPages()
{
    if (m_currentItem)
        m_currentItem->AttachPage(m_arrangements.GetCurrentPageSet()->GetCurrentPage());
    // The spare item may still hold the page that slid out last, which a changed layout need not
    // contain any more.
    if (m_spareItem)
        m_spareItem->DetachPage();
    emit pagesChanged();
    FocusShownPage();
}

void CVeltropeAppModel::widthOrHeightChanged()
{
    // The first change starts the timer and later ones are absorbed until it fires. Changes at 0,
    // 30 and 90 ms give one relayout at about 100 ms, with the size of that moment. As the timer
    // is not restarted, a long drag of the window border still lays out repeatedly.
    if (!m_currentItem || m_relayoutPending)
        return;
    m_relayoutPending = true;
    m_relayoutTimer.start();
}

void CVeltropeAppModel::Relayout()
{
    // Cleared before the layout work and before the early return: a size change during the layout
    // can then schedule another run, and a vanished page item does not block later ones.
    m_relayoutPending = false;
    if (!m_currentItem)
        return;
    // Sizes in hundredths of an inch: 1920 wide at 96 dots per inch gives 1920 * 100 / 96 = 2000,
    // which is 20 inches.
    const double width = m_currentItem->width() * 100.0 / m_physicalDpi;
    const double height = m_currentItem->height() * 100.0 / m_physicalDpi;
    if (CDisplayView* shown = m_currentItem->Page()) {
        m_currentItem->setSafeAreaInsets();
        // True means that another arrangement now fits the window, so the page on show may belong
        // to the old one and has to be attached afresh.
        const bool arrangementChanged = shown->OnWindowResized(true);
        m_currentItem->update();
        if (arrangementChanged)
            ReloadPages();
    } else if (width > 0.0 && height > 0.0) {
        // The first layout. An item that still has no size gets no page; the next size change
        // tries again.
        m_arrangements.SelectArrangement(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
        m_currentItem->AttachPage(m_arrangements.GetCurrentPageSet()->GetCurrentPage());
        FocusShownPage();
        // The chosen page set decides whether there are pages to move between.
        emit pagesChanged();
        onActivityCommandAttached();
        // Needs the page attached above, otherwise OpenUrlOrFile would only queue the arguments
        // again. The list is emptied before the call, so nothing is opened twice.
        if (!m_pendingArguments.empty())
            OpenUrlOrFile(std::exchange(m_pendingArguments, {}));
    }
    // A square item does not count as landscape. Until the next relayout the flag keeps describing
    // the old size.
    m_landscape = m_currentItem->width() > m_currentItem->height();
}

CDisplayView::CItem* CVeltropeAppModel::FindDisplayItem(std::uint32_t typeId, bool allowSwitch)
{
    if (!g_model || g_model->m_arrangements.PageSets().empty())
        return nullptr;
    // Each page is searched from a fresh lowest key, so sizes are compared within a page and not
    // between pages.
    const auto largest = [typeId](CDisplayView& page) {
        std::int64_t bestKey = std::numeric_limits<std::int64_t>::min();
        return page.FindLargestItemOfType(typeId, bestKey);
    };
    CDisplayViewPageSet* pageSet = g_model->m_arrangements.GetCurrentPageSet();
    CDisplayView* current = pageSet->GetCurrentPage();
    if (const CDisplayView::CItemSettings* settings = largest(*current))
        return current->Arrangement().FindItem(*settings);
    if (!allowSwitch)
        return nullptr;
    CDisplayView* holder = nullptr;
    // The loop runs to the end, so a later page replaces an earlier one: with charts on pages 2
    // and 4, page 4 is chosen.
    for (const auto& page : pageSet->Pages()) {
        if (largest(*page))
            holder = page.get();
    }
    if (!holder)
        return nullptr;
    // Without both page items the page only becomes current and nothing slides. The live item is
    // asked for after the switch.
    g_model->SwitchToPage(holder);
    return holder->Arrangement().FindItem(*largest(*holder));
}

void CVeltropeAppModel::ShowPageMatching(const CDisplayView::Signature& signature)
{
    if (!g_model || g_model->m_arrangements.PageSets().empty())
        return;
    CDisplayViewPageSet* pageSet = g_model->m_arrangements.GetCurrentPageSet();
    CDisplayView* page = pageSet->FindPageBySignature(signature);
    // No match, or a match that is current already, leaves the window as it is and so avoids
    // sliding a page in over itself.
    if (page && page != pageSet->GetCurrentPage())
        g_model->SwitchToPage(page);
}

void CVeltropeAppModel::messageFromAnotherInstance(quint32, QByteArray message)
{
    if (QQuickWindow* shownIn = window()) {
        // Only the minimized bit is cleared, so a window that was maximized or full screen before
        // comes back that way.
        if (shownIn->windowStates() & Qt::WindowMinimized)
            shownIn->setWindowStates(shownIn->windowStates() & ~Qt::WindowMinimized);
        shownIn->raise();
        shownIn->requestActivate();
    }
    // The message holds the arguments with NUL between them, the program path first, which is the
    // form OpenUrlOrFile expects. "app", NUL, "a.vtc" splits into two entries, and the first is
    // skipped there.
    OpenUrlOrFile(ParseCommandLine(QString::fromUtf8(message).split(QChar(u'\0'))).keptArguments);
}

void CVeltropeAppModel::StartRatingPromptTimer()
{
    m_ratingPromptTimer.setSingleShot(true);
    m_ratingPromptTimer.setInterval(kRatingPromptDelayMs);
    connect(&m_ratingPromptTimer, &QTimer::timeout, this, [this] { CUserEngagement::PromptUser(*this); });
    // The empty overload list picks the start() without arguments, which begins the set interval
    // anew. The minute therefore counts from the latest activation and not from the sum of active
    // times.
    connect(this, &CVeltropeAppModel::applicationDidBecomeActive, &m_ratingPromptTimer, qOverload<>(&QTimer::start));
    connect(this, &CVeltropeAppModel::applicationWillResignActive, &m_ratingPromptTimer, &QTimer::stop);
    m_ratingPromptTimer.start();
}

// Charts.

CDisplayViewQuickChart* CVeltropeAppModel::FindChartView(bool allowSwitch)
{
    // Null both when no item was found and when the item found is of another class.
    return dynamic_cast<CDisplayViewQuickChart*>(FindDisplayItem(CDisplayViewQuickChart::kTypeId, allowSwitch));
}

void CVeltropeAppModel::GetViewBounds(CBounds& box, bool allowSwitch)
{
    const CDisplayViewQuickChart* chart = FindChartView(allowSwitch);
    // A chart without an open view, or a view that cannot give its bounds, falls through to the
    // own ship's position.
    if (chart && chart->View() && chart->View()->GetCentralViewBounds(box))
        return;
    const COverlayGPSPosition& ownShip = OwnShip();
    if (ownShip.HasPosition()) {
        // Emptied first, so the result is the single point of the own ship and not that point
        // joined with what the caller passed in.
        box = {};
        box.Include(ownShip.latitude, ownShip.longitude);
    }
}

void CVeltropeAppModel::GotoLocation(const CBounds& box)
{
    const CDisplayViewQuickChart* chart = FindChartView(true);
    if (chart && chart->View())
        chart->View()->GotoLocation(box);
}

void CVeltropeAppModel::ForEachChartItem(const std::function<void(CDisplayViewQuickChart&)>& visit)
{
    // Tested before asking for the current page set. The visit covers all pages of that set, shown
    // or not, but no other set.
    if (m_arrangements.PageSets().empty())
        return;
    for (const auto& page : m_arrangements.GetCurrentPageSet()->Pages()) {
        page->ForEachItemOfType(CDisplayViewQuickChart::kTypeId, [&visit](CDisplayView::CItem& item) {
            if (auto* chart = dynamic_cast<CDisplayViewQuickChart*>(&item))
                visit(*chart);
        });
    }
}

void CVeltropeAppModel::closeAllMapsPendingDownload()
{
    if (!m_arrangements.PageSets().empty())
        m_arrangements.GetCurrentPageSet()->NumberFlaggedItems();
    // Ended while the views are still open, since the next step closes them.
    COverlayTool::EndActiveTool();
    ForEachChartItem([](CDisplayViewQuickChart& chart) { chart.SaveStateAndClose(); });
}

void CVeltropeAppModel::reopenAllMapsAfterDownload()
{
    // Also reached when no chart was closed, for instance after a failed download of a file that
    // is neither chart nor package, so ReopenAndLoadState must cope with an item whose view is
    // open.
    ForEachChartItem([](CDisplayViewQuickChart& chart) { chart.ReopenAndLoadState(); });
}

// Files and links.

bool CVeltropeAppModel::ShowsAPage() const
{
    return m_currentItem && m_currentItem->Page();
}

void CVeltropeAppModel::OpenUrlOrFile(const std::vector<std::string>& arguments)
{
    // A single entry is just the program path, so there is nothing to open.
    if (arguments.size() < 2)
        return;
    if (!ShowsAPage()) {
        // The program path is queued once, so the queue has the form of one command line: { app,
        // a.vtc } followed by { app, b.vtc } waits as { app, a.vtc, b.vtc }.
        if (m_pendingArguments.empty())
            m_pendingArguments.push_back(arguments.front());
        m_pendingArguments.insert(m_pendingArguments.end(), arguments.begin() + 1, arguments.end());
        return;
    }
    CBounds box;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // An existing file is tried before a link. A folder goes on to the link reader and, being
        // no link, is only logged.
        if (PathExists(arguments[i]) && !IsDirectory(arguments[i])) {
            ImportFileOfAnyType({ this }, arguments[i], box);
            continue;
        }
        const AppLink link = ReadAppLink(arguments[i]);
        if (link.command.empty())
            qInfo("Not opened (no file and no link): %s", arguments[i].c_str());
        else
            SetPendingAppCommand(link.command, link.parameter);
    }
    // A chart that follows the boat stays on it.
    const CDisplayViewQuickChart* chart = FindChartView(false);
    // Read after the imports and for the current page only. Without a chart there it is false, and
    // GotoLocation may then switch to a page that has one.
    const bool followsTheBoat = chart && chart->View() && chart->View()->IsGPSLocked();
    if (!box.IsEmpty() && !followsTheBoat)
        GotoLocation(box);
}

void CVeltropeAppModel::SetPendingAppCommand(const std::string& command, const std::string& parameter)
{
    // There is one slot: a second command that arrives before a page shows replaces the first.
    m_pendingCommand = AppCommandName(command);
    m_pendingParameter = parameter;
    onActivityCommandAttached();
}

void CVeltropeAppModel::onActivityCommandAttached()
{
    if (m_pendingCommand.empty() || !ShowsAPage())
        return;
    // Both are taken out before the command runs, so a call that comes in meanwhile does not carry
    // it out a second time. A command with another name than those below is logged and dropped.
    const std::string command = std::exchange(m_pendingCommand, {});
    const std::string parameter = std::exchange(m_pendingParameter, {});
    qInfo("Link command %s: %s", command.c_str(), parameter.c_str());
    if (command == "open" || command == "fetch")
        OpenLinkedFile(parameter, command == "fetch");
    else if (command == "view")
        ViewLinkedPlace(parameter);
    else if (command == "mark")
        AddLinkedMark(parameter);
}

// A local path opens at once; a linked file is downloaded into the map
// store (a path through the store's folder) or the temporary folder, unless
// it is there already and need not be fetched afresh.
void CVeltropeAppModel::OpenLinkedFile(const std::string& link, bool fetchAfresh)
{
    // The path doubles as the sign that a download runs. OnDownloadedFileReady clears it, so each
    // path set below has to end there or later links would be dropped for good.
    if (!m_pendingDownloadPath.empty()) {
        qInfo("Dropped while another linked file downloads: %s", link.c_str());
        return;
    }
    std::string scheme;
    std::string host;
    std::string path;
    SplitUrl(link, scheme, host, path);
    // A link without a host is a local path. It takes the same last step as a download, but closes
    // no charts beforehand.
    if (host.empty()) {
        m_pendingDownloadPath = ChartFileOf(path);
        OnDownloadedFileReady(true);
        return;
    }
    LinkedFile file;
    if (!ReadLinkedFile(link, file)) {
        qWarning("Refused a link that names no plain file on a server: %s", link.c_str());
        return;
    }
    // A map package is fetched each time, even when a copy is already there.
    fetchAfresh = fetchAfresh || HasExtension(file.path, kPackageExtension);
    file.path = ChartFileOf(file.path);
    // From here on the ways out lead through OnDownloadedFileReady, also when the file exists or
    // the folder cannot be made. A bare return would leave the charts closed.
    if (HasExtension(file.path, kChartFileExtension) || HasExtension(file.path, kPackageExtension))
        closeAllMapsPendingDownload();
    const std::string storeFolder = std::string("/") + kStoreFolderWord + "/";
    const std::size_t inStore = file.path.find(storeFolder);
    // The -1 keeps the slash that ends the folder word. Were the word "maps",
    // "/files/maps/uk/a.vtc" has the match at 6, and 6 + 6 - 1 = 11 leaves "/uk/a.vtc" to put
    // behind the store's folder. Outside the store only the file name is kept.
    m_pendingDownloadPath = inStore != std::string::npos && CChartList::Instance()
        ? GetMapStoreFolder() + file.path.substr(inStore + storeFolder.size() - 1)
        : GetTempDir() + "/" + GetFileName(file.path);
    // A copy fetched afresh is replaced only once the new one is whole.
    if (!fetchAfresh && PathExists(m_pendingDownloadPath)) {
        OnDownloadedFileReady(true);
        return;
    }
    if (!CreateDirectoryRecursive(GetFolder(m_pendingDownloadPath))) {
        OnDownloadedFileReady(false);
        return;
    }
    // The download can end after the window has gone, so the callback holds a guarded pointer and
    // does nothing once the model is destroyed.
    const QPointer<CVeltropeAppModel> model(this);
    GetFileProgressDlg(
        { this }, file.server.host, file.path, m_pendingDownloadPath, "Downloading file",
        [model](bool success) {
            if (model)
                model->OnDownloadedFileReady(success);
        },
        file.server.https, file.server.port, LinkedFileSizeLimit());
}

void CVeltropeAppModel::OnDownloadedFileReady(bool success)
{
    // Taken out first, so the next linked file is accepted whatever becomes of this one.
    const std::string path = std::exchange(m_pendingDownloadPath, {});
    CBounds box;
    // The charts closed for the download reopen, unless an import took
    // them over (a map package keeps them closed until it is installed).
    if (!success || !PathExists(path) || IsDirectory(path) || !ImportFileOfAnyType({ this }, path, box)) {
        reopenAllMapsAfterDownload();
        return;
    }
    // An import that yields no positions leaves the box empty, and the chart stays where it is.
    if (!box.IsEmpty())
        GotoLocation(box);
}

void CVeltropeAppModel::ViewLinkedPlace(const std::string& query)
{
    KeyValueFile keys;
    keys.ParseLine(query);
    double lat = 0.0;
    double lon = 0.0;
    const CDisplayViewQuickChart* chart = FindChartView(true);
    if (!ReadLinkPosition(keys, lat, lon) || !chart || !chart->View())
        return;
    // A link's scale is that of a paper chart (1:25,000 is zoom 1); without
    // one the view keeps its own.
    const double scale = keys.GetDouble("scale", 0.0);
    CQuickChartView* view = chart->View();
    // A scale of 50000 gives 50000 / 25000 = 2. An absent, zero, negative or non-finite scale
    // keeps the one the view has now.
    view->OpenBestMapAt(
        { this }, lat, lon, std::isfinite(scale) && scale > 0.0 ? scale / kLinkScalePerZoom : view->CentreScale(), {});
}

void CVeltropeAppModel::AddLinkedMark(const std::string& query)
{
    KeyValueFile keys;
    keys.ParseLine(query);
    double lat = 0.0;
    double lon = 0.0;
    if (!ReadLinkPosition(keys, lat, lon))
        return;
    const CDisplayViewQuickChart* chart = FindChartView(false);
    // The view may be null: the mark is still added, only no map is opened at its place.
    CQuickChartView* view = chart ? chart->View() : nullptr;
    if (view)
        view->OpenBestMapAt({ this }, lat, lon, 0.0, {});
    COverlayMark* mark = MarkManager().AddMark(view, lat, lon);
    if (!mark)
        return;
    // A key that is absent or empty leaves what AddMark gave the mark; the same holds for the keys
    // that follow.
    if (const std::string name = keys.GetString("name"); !name.empty())
        mark->name = name;
    if (const std::string colour = keys.GetString("color"); !colour.empty())
        ParseColourText(colour, mark->colour);
    if (const std::string icon = keys.GetString("icon"); !icon.empty())
        mark->iconName = icon;
    if (const std::string category = keys.GetString("category"); !category.empty())
        mark->SetCategory(category);
    if (const std::string link = keys.GetString("link"); !link.empty())
        mark->link = link;
    // Comes after the icon name and colour are set and before the change is announced, so those
    // who react to it do not meet a pixmap of the earlier icon.
    mark->DropIconPixmap();
    mark->NotifyChanged(COverlayObject::kAttributesChanged);
}

// Status text, busy state and dialogs.

void CVeltropeAppModel::SetStatusText(const std::string& text)
{
    if (!g_model)
        return;
    // Signalled even when the text is the same as before, unlike the busy text.
    g_model->m_statusText = QString::fromStdString(text);
    emit g_model->statusTextChanged();
}

void CVeltropeAppModel::ClearStatusText()
{
    SetStatusText({});
}

void CVeltropeAppModel::clearStatusText()
{
    ClearStatusText();
}

void CVeltropeAppModel::BeginBusy(const std::string& text)
{
    if (!g_model)
        return;
    // A nested begin without a text keeps the one on show instead of blanking it.
    if (!text.empty())
        g_model->SetBusyText(QString::fromStdString(text));
    // Only the step from 0 to 1 is signalled. Two begins and two ends give one signal at the first
    // begin and one at the last end.
    if (++g_model->m_busyCount == 1)
        emit g_model->appBusyChanged();
}

void CVeltropeAppModel::EndBusy()
{
    if (!g_model)
        return;
    // The count is unsigned: taking one from 0 would wrap to 4294967295 and leave the program
    // busy.
    if (g_model->m_busyCount == 0) {
        qWarning("The program stopped being busy more often than it started");
        return;
    }
    if (--g_model->m_busyCount != 0)
        return;
    // Reached by the last end only. An inner end does not bring back the text of the outer begin.
    g_model->SetBusyText({});
    emit g_model->appBusyChanged();
    FocusTopDialogOrPage();
}

void CVeltropeAppModel::SetBusyText(const QString& text)
{
    if (text == m_busyText)
        return;
    m_busyText = text;
    emit busyTextChanged();
}

void CVeltropeAppModel::DialogOpened()
{
    // The count is kept for the whole program and not in the model; changes come back through the
    // handler set in the constructor, as OnDialogsOpen.
    NoteDialogOpened();
}

void CVeltropeAppModel::DialogClosed()
{
    NoteDialogClosed();
}

// The first dialog opened or the last one gone.
void CVeltropeAppModel::OnDialogsOpen(bool anyOpen)
{
    if (anyOpen) {
        emit enableInactivityTimeout(false);
        return;
    }
    widthOrHeightChanged();
    emit enableInactivityTimeout(true);
    // No dialog is left at this point, so the page takes the focus without the test in
    // FocusShownPage.
    FocusPage();
}

bool CVeltropeAppModel::IsDialogOpen()
{
    // The leading colons are needed: without them the name would mean this member, which would
    // call itself without end.
    return ::IsDialogOpen();
}

void CVeltropeAppModel::RequestInteractive()
{
    if (g_model && !::IsDialogOpen())
        emit g_model->setInteractive();
}

void CVeltropeAppModel::FocusTopDialogOrPage()
{
    QQuickItem* content = g_model ? g_model->parentItem() : nullptr;
    QQuickItem* dialogParent = nullptr;
    for (QQuickItem* child : content ? content->childItems() : QList<QQuickItem*>()) {
        if (child->objectName() == QLatin1String("dlgParent"))
            dialogParent = child;
    }
    // Without an item of that name, or without a model, the focus stays where it is and does not
    // go to the page.
    if (!dialogParent)
        return;
    const QList<QQuickItem*> dialogs = dialogParent->childItems();
    // Goes from the last child to the first, because at equal z Qt Quick draws later children on
    // top.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (!(*it)->isVisible())
            continue;
        if (auto* scope = (*it)->findChild<QQuickItem*>(QStringLiteral("dlgFocusScope"))) {
            scope->forceActiveFocus(Qt::PopupFocusReason);
            return;
        }
        // Only the topmost visible dialog counts. When it has no focus scope the page gets the
        // focus, not a dialog beneath it.
        break;
    }
    FocusPage();
}

void CVeltropeAppModel::FocusPage()
{
    CDisplayViewPage* page = g_model ? g_model->m_currentItem.data() : nullptr;
    if (!page)
        return;
    // Not the pages' scope: its focus may still be on a page sliding out.
    for (QQuickItem* item : page->childItems()) {
        // The first visible chart window among the direct children wins; a page with several
        // charts does not go by size here.
        if (qobject_cast<CDVI_QuickChart_Window*>(item) && item->isVisible()) {
            item->forceActiveFocus();
            return;
        }
    }
    page->forceActiveFocus();
}

void CVeltropeAppModel::FocusShownPage()
{
    if (!::IsDialogOpen())
        FocusPage();
}

std::string CVeltropeAppModel::HelpPageAddress()
{
    return EndpointText(GetEndpoint(WebService::WebSite)) + kHelpPagePath;
}

void CVeltropeAppModel::showHelpForTag(const QString& tag)
{
    OpenLink(HelpPageAddress() + "?id=" + tag.toStdString());
}

// Menus and chart buttons.

namespace {

// Pop-ups of a button open below its top.
constexpr double kMenuOffsetY = 10.0;

// The view of the current page's chart; null without one.
CQuickChartView* CurrentPageChartView()
{
    // Does not switch pages, so a press of a zoom or mark button has no effect on a page without a
    // chart.
    const CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    return chart ? chart->View() : nullptr;
}

} // namespace

void CVeltropeAppModel::onMenuButtonClicked(QQuickItem* button)
{
    // The point is in the button's own coordinates. Its offset of 10 also keeps it from being (0,
    // 0), for which a pop-up opens at the mouse cursor or the item's centre instead.
    const VT_HWND at { button, 0.0, kMenuOffsetY };
    CMenuTree::ShowPopup(MakeMainMenu(*this, at), at);
}

void CVeltropeAppModel::onOverlaysButtonClicked(QQuickItem* button)
{
    const VT_HWND at { button, 0.0, kMenuOffsetY };
    CMenuTree::ShowPopup(MakeOverlaysMenu(at), at);
}

void CVeltropeAppModel::showOverlaysList(QQuickItem* parent)
{
    if (!parent)
        return;
    // Stays empty when there is neither a chart view nor an own ship position; the dialog is
    // opened all the same.
    CBounds view;
    GetViewBounds(view, false);
    const QPointF middle(parent->width() / 2, parent->height() / 2);
    // The set-up function refers to the local box, so it may only run before this method returns.
    auto* dialog
        = CreateDialog<CDlg_overlay_list>(parent, middle, [&view](CDlg_overlay_list& created) { created.init(view); });
    if (dialog && dialog->Model())
        dialog->Model()->rebuild();
}

void CVeltropeAppModel::onPagesButton(QQuickItem* button)
{
    const QPointer<CVeltropeAppModel> self(this);
    // Runs when the dialog closes, which may be after the model has gone. The focus is set
    // explicitly because ReloadPages leaves it alone while a dialog still counts as open.
    CDlg_pages_list* dialog = CDlg_pages_list::showPagesDialog(VT_HWND { button }, m_arrangements, [self] {
        if (!self)
            return;
        self->ReloadPages();
        FocusPage();
    });
    if (dialog) {
        // A layout reloaded from within the dialog shows at once, without asking for the focus.
        dialog->onLayoutReloaded = [self] {
            if (self)
                self->ReloadPages();
        };
    }
}

void CVeltropeAppModel::onPressPlusButton()
{
    // The sign runs against the button: plus passes -1 and minus +1, for the zoom steps and for
    // the change of map alike.
    if (CQuickChartView* view = CurrentPageChartView())
        view->ZoomAtCentre(-1);
}

void CVeltropeAppModel::onLongPressPlusButton()
{
    if (CQuickChartView* view = CurrentPageChartView())
        view->ChangeMapScale(-1);
}

void CVeltropeAppModel::onPressMinusButton()
{
    if (CQuickChartView* view = CurrentPageChartView())
        view->ZoomAtCentre(+1);
}

void CVeltropeAppModel::onLongPressMinusButton()
{
    if (CQuickChartView* view = CurrentPageChartView())
        view->ChangeMapScale(+1);
}

void CVeltropeAppModel::onPressUserButton()
{
    // Unlike the other chart buttons this one may slide to another page to find a chart.
    const CDisplayViewQuickChart* chart = FindChartView(true);
    if (chart && chart->View())
        chart->View()->SetGPSLock({ this }, true);
}

void CVeltropeAppModel::onLongPressUserButton()
{
    if (CQuickChartView* view = CurrentPageChartView())
        view->AddMarkAtCentre();
}

// Done button.

// The callback is the program's (shell/DoneButton.h), so that it outlives
// the model and lower layers can install one.
void CVeltropeAppModel::RunDoneButtonCallback()
{
    RunDoneButtonAction();
}

void CVeltropeAppModel::SetDoneButtonFunction(std::function<void()> callback)
{
    SetDoneButtonAction(std::move(callback));
}

void CVeltropeAppModel::ClearDoneButtonCallback()
{
    ClearDoneButtonAction();
}

bool CVeltropeAppModel::HasDoneButtonCallback()
{
    return HasDoneButtonAction();
}

void CVeltropeAppModel::onDoneButton()
{
    RunDoneButtonAction();
}

void CVeltropeAppModel::UpdateShowDoneButton()
{
    // Called through the changed handler, so the property also follows an action that a lower
    // layer installs without going through the model.
    setShowDoneButton(HasDoneButtonCallback());
}

void SetDoneButtonCallback(void (*function)(void* context), void* context)
{
    // The context is kept as a bare pointer, so it must stay valid until the callback has run or
    // been removed.
    if (function)
        CVeltropeAppModel::SetDoneButtonFunction([function, context] { function(context); });
    else
        CVeltropeAppModel::ClearDoneButtonCallback();
}

// Pointer input.

bool CVeltropeAppModel::IsTouchInput()
{
    return g_model && g_model->m_touchInput;
}

bool CVeltropeAppModel::IsPenInput()
{
    return g_model && g_model->m_penInput;
}

bool CVeltropeAppModel::IsMouseInput()
{
    // False without a model, although LastPointerInput reports a mouse in that case.
    return g_model && !g_model->m_touchInput && !g_model->m_penInput;
}

void CVeltropeAppModel::SetPointerInput(bool touch, bool pen)
{
    m_touchInput = touch;
    m_penInput = pen;
}

// Properties.

void CVeltropeAppModel::setShowDoneButton(bool show)
{
    if (show == m_showDoneButton)
        return;
    m_showDoneButton = show;
    emit showDoneButtonChanged();
}

void CVeltropeAppModel::setScreenDimmer(double dimmer)
{
    // An exact comparison: the smallest change is signalled, and only setting the very same value
    // is ignored.
    if (dimmer == m_screenDimmer)
        return;
    m_screenDimmer = dimmer;
    emit screenDimmerChanged();
}

void CVeltropeAppModel::setDarkTheme(bool dark)
{
    if (dark == m_darkTheme)
        return;
    m_darkTheme = dark;
    emit themeChanged();
}

bool CVeltropeAppModel::fullScreen() const
{
    // Kept in the chart views' settings and not in the model, so the value is the one last saved
    // there, or changed since.
    return QuickChartViewSettings().fullScreen;
}

void CVeltropeAppModel::setFullScreen(bool fullScreen)
{
    ChartViewSettings& settings = QuickChartViewSettings();
    if (fullScreen == settings.fullScreen)
        return;
    // Changed before saving. When the save fails the new value still holds for this run and is
    // still signalled.
    settings.fullScreen = fullScreen;
    if (!SaveQuickChartViewSettings())
        qWarning("The full-screen setting could not be saved");
    emit fullscreenChanged();
}

void CVeltropeAppModel::setUiControlsTimeout_ms(int timeoutMs)
{
    if (timeoutMs == m_uiControlsTimeoutMs)
        return;
    m_uiControlsTimeoutMs = timeoutMs;
    emit appTimoutChanged();
}
