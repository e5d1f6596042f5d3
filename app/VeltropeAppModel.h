#pragma once

#include "app/adaptors/DisplayViewPage.h"
#include "core/geometry/Bounds.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayViewQuickChart.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The object behind the main window: "main.qml" makes one, "theApp", and the
// rest of the program reaches it through Instance(). It owns the page layout
// and shows the current page set's pages in the window's two page items,
// sliding one out and the other in; it holds the status text, the busy
// state, the Done button and the window state the main window shows.
//
// The static services do nothing (or answer false or null) while no model
// exists, except the dialog count, which counts all the same.
class CVeltropeAppModel : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showDoneButton READ showDoneButton WRITE setShowDoneButton NOTIFY showDoneButtonChanged)
    Q_PROPERTY(double screenDimmer READ screenDimmer WRITE setScreenDimmer NOTIFY screenDimmerChanged)
    Q_PROPERTY(bool hasPages READ hasPages NOTIFY pagesChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme WRITE setDarkTheme NOTIFY themeChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullscreenChanged)
    Q_PROPERTY(bool appBusy READ appBusy NOTIFY appBusyChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyTextChanged)
    Q_PROPERTY(int uiControlsTimeout_ms READ uiControlsTimeout_ms WRITE setUiControlsTimeout_ms NOTIFY appTimoutChanged)

public:
    static constexpr int kRelayoutDelayMs = 100;
    static constexpr int kDefaultUiControlsTimeoutMs = 5000;
    // The help pages, on the web site's endpoint.
    static constexpr const char* kHelpPagePath = "/ostrel-help/index.htm";
    // The rating question's check waits this long after the model is made
    // and after the window becomes active again.
    static constexpr int kRatingPromptDelayMs = 60000;

    // Reads the page layout and installs the handlers through which lower
    // layers reach the main window.
    explicit CVeltropeAppModel(QQuickItem* parent = nullptr);
    // Saves the page layout and removes the handlers.
    ~CVeltropeAppModel() override;

    // The model of the main window; null while there is none.
    static CVeltropeAppModel* Instance();

    CDisplayViewArrangementSet& Arrangements() { return m_arrangements; }
    CDisplayViewPage* CurrentPageItem() const { return m_currentItem; }
    // The page item's width exceeded its height at the last relayout.
    bool IsLandscape() const { return m_landscape; }

    // Pages.

    // Makes the page of the current page set current and slides it in from
    // the right. Without page items it only becomes current.
    void SwitchToPage(CDisplayView* page);
    // Shows the current page of the current page set again and lets the
    // spare page item go.
    void ReloadPages();
    // The live item of the kind on the current page, the largest one when
    // there are several. When the current page has none and switching is
    // allowed, switches to the last page of the set that has one and
    // returns its largest. Null when there is none.
    static CDisplayView::CItem* FindDisplayItem(std::uint32_t typeId, bool allowSwitch);
    // Switches to the current page set's page that best matches the
    // signature (the page chosen to show at a race start), unless it shows.
    static void ShowPageMatching(const CDisplayView::Signature& signature);

    // Charts.

    // The largest chart item of the current page, else (when switching is
    // allowed) of the last page of the set that has one, which is then
    // switched to; null when there is none.
    static CDisplayViewQuickChart* FindChartView(bool allowSwitch);
    // The positions of the middle part of the chart's view; without a chart
    // that shows a map, the box of the own ship's last position, and left as
    // it was while the own ship has none.
    static void GetViewBounds(CBounds& box, bool allowSwitch);
    // Shows the box on the chart, switching to its page when needed.
    static void GotoLocation(const CBounds& box);
    // Before a download replaces chart files: ends the active chart tool and
    // closes the views of the current page set's chart items, saving their
    // state, so that no chart file stays open.
    void closeAllMapsPendingDownload();
    // After it: the chart items open their views again from their state.
    void reopenAllMapsAfterDownload();

    // The program's help pages on its web site.
    static std::string HelpPageAddress();

    // Single shot: runs the rating question's check (CUserEngagement) when
    // it times out. Stopped while the window is inactive, started again
    // with its interval when the window becomes active.
    QTimer& RatingPromptTimer() { return m_ratingPromptTimer; }

    // Files and links handed over by the command line or another instance;
    // the first entry (the program path) is skipped. Before the window shows
    // its first page they wait for it. Local files are imported
    // (ImportFileOfAnyType), links carried out as commands (app/AppLinks.h);
    // afterwards the chart shows the box around everything imported, unless
    // it follows the boat.
    void OpenUrlOrFile(const std::vector<std::string>& arguments);
    // Keeps the command (by its lower-cased file title) and its parameter
    // pending, and carries it out at once when a page shows.
    void SetPendingAppCommand(const std::string& command, const std::string& parameter);
    // Carries out the pending command, if any: "view" shows a place,
    // "mark" adds a mark, "open" and "fetch" open a local file or download
    // a linked one and then import it. While a download of a link runs,
    // further downloads are dropped.
    void onActivityCommandAttached();
    // The end of a linked file's download: the file is imported and shown;
    // after a failed download or import the charts closed for it reopen.
    void OnDownloadedFileReady(bool success);

    // Status text, busy state and dialogs.

    static void SetStatusText(const std::string& text);
    static void ClearStatusText();
    // The busy indicator shows from the first begin to the matching end,
    // with the latest text given under it. An end without a begin is
    // ignored with a warning.
    static void BeginBusy(const std::string& text = {});
    static void EndBusy();
    // Every dialog counts itself in when it opens and out when it goes
    // (shell/OpenDialogs.h); the on-screen controls stay while any is open.
    static void DialogOpened();
    static void DialogClosed();
    static bool IsDialogOpen();
    // Shows the on-screen controls, unless a dialog is open.
    static void RequestInteractive();
    // Gives the focus to the topmost visible dialog's "dlgFocusScope", or
    // to the page when there is none.
    static void FocusTopDialogOrPage();
    // Gives the focus to the current page's chart, or to the page itself
    // when it shows no chart.
    static void FocusPage();

    // Done button.

    // Runs and removes the installed callback, if any; it may install the
    // next one while it runs.
    static void RunDoneButtonCallback();
    // Runs the installed callback, then installs this one (an empty one
    // leaves none) and shows the Done button while one is installed.
    static void SetDoneButtonFunction(std::function<void()> callback);
    // Removes the callback without running it and hides the button.
    static void ClearDoneButtonCallback();
    static bool HasDoneButtonCallback();

    // Pointer input: the kind of device of the last press.

    static bool IsTouchInput();
    static bool IsPenInput();
    // Neither touch nor pen: a mouse or a touchpad.
    static bool IsMouseInput();
    void SetPointerInput(bool touch, bool pen);

    // Properties.

    bool showDoneButton() const { return m_showDoneButton; }
    void setShowDoneButton(bool show);
    double screenDimmer() const { return m_screenDimmer; }
    void setScreenDimmer(double dimmer);
    bool hasPages() const;
    QString statusText() const { return m_statusText; }
    bool darkTheme() const { return m_darkTheme; }
    void setDarkTheme(bool dark);
    // The chart views' "full_screen" setting; a change is saved at once.
    bool fullScreen() const;
    void setFullScreen(bool fullScreen);
    bool appBusy() const { return m_busyCount != 0; }
    QString busyText() const { return m_busyText; }
    int uiControlsTimeout_ms() const { return m_uiControlsTimeoutMs; }
    void setUiControlsTimeout_ms(int timeoutMs);

    Q_INVOKABLE void clearStatusText();

signals:
    // The pages slide: the new item in from the side of the direction (+1
    // right, -1 left), the old one out to the other side.
    void transition(QQuickItem* old_item, QQuickItem* new_item, int slide_direction);
    void showDoneButtonChanged();
    void screenDimmerChanged();
    void enableInactivityTimeout(bool enable_timeout);
    void setInteractive();
    // From the main menu and the toolbar's lock button: the window takes no
    // input until "Unlock" is held.
    void screenLocked();
    void pagesChanged();
    void statusTextChanged();
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void themeChanged();
    void fullscreenChanged();
    void appBusyChanged();
    void busyTextChanged();
    void appTimoutChanged();

public slots:
    // Called once by the main window when it is complete, with its two page
    // items: takes the screen's resolution and lays the pages out.
    void attachCurrentPageToItem(QQuickItem* item_current, QQuickItem* alt_item);
    // Lets the page item's page go (the item that has slid out).
    void detachItem(QQuickItem* item);
    void nextPage();
    void previousPage();
    void onDoneButton();
    // Lays the pages out for the window's size 100 ms later.
    void widthOrHeightChanged();
    // Opens the help page of the tag (a dialog's help button) in the
    // desktop's browser.
    void showHelpForTag(const QString& tag);

    // The main menu and the overlays menu, shown below the top of the button.
    void onMenuButtonClicked(QQuickItem* button);
    void onOverlaysButtonClicked(QQuickItem* button);
    // Opens the overlay list over the middle of the item (key L: the
    // overlays button).
    void showOverlaysList(QQuickItem* parent);
    // Opens the pages list over the button; when it closes, the current
    // page shows again and the pages take the focus.
    void onPagesButton(QQuickItem* button);
    // The chart buttons act on the chart of the current page: zoom in and
    // out, a more or less detailed map, and a mark at the middle. The user
    // button locks the chart on the own ship, switching to a page with a
    // chart when the current one has none.
    void onPressPlusButton();
    void onLongPressPlusButton();
    void onPressMinusButton();
    void onLongPressMinusButton();
    void onPressUserButton();
    void onLongPressUserButton();
    // The command line of another instance: its arguments joined by NUL.
    void messageFromAnotherInstance(quint32 instanceId, QByteArray message);

private:
    void Slide(CDisplayView* page, int direction);
    // FocusPage for a page just shown, unless a dialog has the keys.
    static void FocusShownPage();
    void StartRatingPromptTimer();
    void ForEachChartItem(const std::function<void(CDisplayViewQuickChart&)>& visit);
    void Relayout();
    void UpdateShowDoneButton();
    void SetBusyText(const QString& text);
    void OnDialogsOpen(bool anyOpen);
    bool ShowsAPage() const;
    void OpenLinkedFile(const std::string& link, bool fetchAfresh);
    void ViewLinkedPlace(const std::string& query);
    void AddLinkedMark(const std::string& query);

    CDisplayViewArrangementSet m_arrangements;
    double m_physicalDpi;
    bool m_touchInput = false;
    bool m_penInput = false;
    QString m_statusText;
    int m_uiControlsTimeoutMs = kDefaultUiControlsTimeoutMs;
    bool m_landscape = false;
    double m_screenDimmer = 0.0;
    QPointer<CDisplayViewPage> m_currentItem;
    QPointer<CDisplayViewPage> m_spareItem;
    bool m_showDoneButton = false;
    bool m_relayoutPending = false;
    bool m_darkTheme = false;
    std::uint32_t m_busyCount = 0;
    QString m_busyText;
    QTimer m_relayoutTimer;
    QTimer m_ratingPromptTimer;
    // Files and links that came before the first page showed.
    std::vector<std::string> m_pendingArguments;
    // The command of a link waiting for a page, and its parameter.
    std::string m_pendingCommand;
    std::string m_pendingParameter;
    // The file a link's download writes, while it runs.
    std::string m_pendingDownloadPath;
};

// Installs a Done-button callback that calls the function with the context;
// a null function removes the callback without running it.
void SetDoneButtonCallback(void (*function)(void* context), void* context);
