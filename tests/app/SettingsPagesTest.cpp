/*
 * Opens the dialogs of the settings pages over a main window and checks what they show, change at
 * once and save. A page is found by its title in the linked list of settings types, its dialog by
 * type among the window's children, and the dialog's controls by object name. Closing through the
 * frame with 0 accepts and with 1 rejects; the tests then compare the model, the settings in
 * memory and the settings file. Those settings are shared by the whole run, so tests set their own
 * starting values and mostly put them back. The cloud account tests point the sync endpoint at a
 * loopback server.
 */
#include "app/DisplaySettingsDialog.h"
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/CloudAccountDialog.h"
#include "app/dialogs/Dlg_cloud_sign_in.h"
#include "app/dialogs/MapSettingsDialog.h"
#include "app/dialogs/RouteSettingsDialog.h"
#include "charts/view/ChartViewSettings.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/web/AutomaticDownload.h"
#include "core/web/Endpoints.h"
#include "core/web/NetworkManager.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "mapstore/account/CloudAccount.h"
#include "mapstore/account/RememberedCredential.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/marks/RouteSettings.h"
#include "platform/KeepAwake.h"
#include "shell/CloudSignIn.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/StandinSyncService.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/OpenedLinks.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// The main window, with the settings pages opening their dialogs on its
// current page.
class SettingsPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asks for the page set when it is called and gives null without a window, because a test
        // may replace the window after the handler is installed.
        InstallMapSettingsDialog(
            [this] { return fixture ? fixture->model->Arrangements().GetCurrentPageSet() : nullptr; });
        InstallRouteSettingsDialog();
        OpenWindow();
    }
    void TearDown() override
    {
        fixture.reset();
        // The map handler captures this fixture, so it must be gone before the fixture is.
        SetMapSettingsDialogHandler(nullptr);
        SetRouteSettingsDialogHandler(nullptr);
    }

    // Also called in the middle of a test to build a second window. A failed assertion here ends
    // only this function, not its caller.
    void OpenWindow()
    {
        fixture = std::make_unique<MainWindowFixture>(kOnePage);
        ASSERT_TRUE(fixture->Resize(800, 600));
    }

    // Chooses the settings page of the title and waits for its dialog.
    template <class T> T* OpenPage(const char* title)
    {
        // Walks the list from its first page to the one with exactly this title; a title that no
        // page has fails the test and gives null.
        CGlobalSettingsType* page = CGlobalSettingsType::First();
        while (page && page->Title() != title)
            page = page->Next();
        EXPECT_NE(page, nullptr) << title;
        if (!page)
            return nullptr;
        page->showDialog(VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 });
        // Found by type alone, so a dialog of the same type opened earlier has to be gone by now.
        auto* dialog = fixture->window->findChild<T*>();
        EXPECT_NE(dialog, nullptr) << title;
        if (dialog) {
            EXPECT_TRUE(WaitOpen(dialog));
        }
        return dialog;
    }

    static QQuickItem* Part(QQuickItem* dialog, const char* name)
    {
        auto* part = dialog->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_NE(part, nullptr) << name;
        return part;
    }

    static QString Text(QQuickItem* dialog, const char* name)
    {
        return Part(dialog, name)->property("text").toString();
    }

    // Moves the slider as the user does: a new value, then `moved`.
    static void Move(QQuickItem* slider, double value)
    {
        // Qt Quick's slider does not emit `moved` for a value set from code, so the signal is sent
        // by hand after it; the value must be in place when the handler runs.
        slider->setProperty("value", value);
        QMetaObject::invokeMethod(slider, "moved");
    }

    void Click(QQuickItem* item)
    {
        // The click goes through the window at the item's centre, so the item must be visible,
        // with nothing lying over it.
        QTest::mouseClick(fixture->window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    static std::string SavedValue(const char* key)
    {
        // Loads the file anew on each call, so the answer is what was written and not what the
        // program holds in memory.
        KeyValueFile saved;
        saved.Load(PersistantData::SettingsFilePath());
        return saved.GetString(key);
    }

    // A float or double of the settings file, written as its bytes.
    template <class Real> static Real SavedReal(const char* key)
    {
        KeyValueFile saved;
        saved.Load(PersistantData::SettingsFilePath());
        std::uint8_t bytes[sizeof(Real)] = {};
        // The stored length must match the type exactly, so a float read as a double fails here.
        // The bytes start as zeros, which leaves a defined value after a failed read.
        EXPECT_EQ(saved.GetBytes(key, bytes, int(sizeof bytes)), int(sizeof bytes)) << key;
        Real value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    std::unique_ptr<MainWindowFixture> fixture;
};

TEST_F(SettingsPages, TheTimeoutShowsAsSecondsOrNeverWithTheSliderAtItsStep)
{
    struct Case {
        int timeoutMs;
        const char* shown;
        double position;
    };
    // The largest int stands for "Never" at the slider's end. 4999 ms is shown rounded to 5s,
    // while the slider rests at its lowest step, which stands for 3000 ms when moved to.
    const Case cases[]
        = { { 2147483647, "Never", 1.0 }, { 45000, "45s", 0.6 }, { 120000, "120s", 0.8 }, { 4999, "5s", 0.0 } };
    for (const Case& c : cases) {
        fixture->model->setUiControlsTimeout_ms(c.timeoutMs);
        auto* dialog = OpenPage<CDlg_display_settings>("Display Options");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "timeoutLabel").toStdString(), c.shown) << c.timeoutMs;
        EXPECT_DOUBLE_EQ(Part(dialog, "timeoutSlider")->property("value").toDouble(), c.position) << c.timeoutMs;
        // Closed in each case, as the label and slider are checked as a newly opened dialog fills
        // them from the model.
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    }
}

TEST_F(SettingsPages, MovingTheTimeoutSliderSetsTheModelsTimeout)
{
    struct Case {
        double position;
        int timeoutMs;
        const char* shown;
    };
    // A position between steps goes to the nearest one: 0.05 to the first, 0.85 to the step at 0.8
    // that stands for 120 s, and 0.95 to the end, "Never".
    const Case cases[] = { { 0.05, 3000, "3s" }, { 0.85, 120000, "120s" }, { 0.95, 2147483647, "Never" } };
    auto* dialog = OpenPage<CDlg_display_settings>("Display Options");
    ASSERT_NE(dialog, nullptr);
    // One dialog serves the cases, since each move reaches the model without an accept.
    for (const Case& c : cases) {
        Move(Part(dialog, "timeoutSlider"), c.position);
        EXPECT_EQ(fixture->model->uiControlsTimeout_ms(), c.timeoutMs) << c.position;
        EXPECT_EQ(Text(dialog, "timeoutLabel").toStdString(), c.shown) << c.position;
    }
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
}

TEST_F(SettingsPages, BrightnessIsTheComplementOfTheScreenDimmer)
{
    fixture->model->setScreenDimmer(0.25);
    auto* dialog = OpenPage<CDlg_display_settings>("Display Options");
    ASSERT_NE(dialog, nullptr);
    QQuickItem* slider = Part(dialog, "brightnessSlider");
    // A dimmer of 0.25 shows as a brightness of 1 - 0.25 = 0.75, and a brightness of 0.3 below
    // gives a dimmer of 0.7.
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 0.75);
    Move(slider, 0.3);
    EXPECT_NEAR(fixture->model->screenDimmer(), 0.7, 1e-12) << "while the dialog is open";
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    EXPECT_NEAR(fixture->model->screenDimmer(), 0.7, 1e-12);
}

// Remembers whether the last requirement kept the display on.
class DisplayKeptOn : public KeepAwakeBackend {
public:
    // Keeps a reference to the test's variable, so the backend must be removed before that
    // variable goes out of scope.
    explicit DisplayKeptOn(int& appliedOn)
        : m_appliedOn(appliedOn)
    { }
    // Writes 0 or 1, so the test's starting value of -1 survives only if this is never called.
    void Apply(bool, bool keepDisplayOn) override { m_appliedOn = keepDisplayOn; }

private:
    int& m_appliedOn;
};

TEST_F(SettingsPages, KeepScreenOnIsSavedAndAppliedOnlyWhenChanged)
{
    int appliedOn = -1; // not applied
    SetKeepAwakeBackend(std::make_unique<DisplayKeptOn>(appliedOn));
    // Reads the setting at each call and holds the other inputs at false, so only the box can ask
    // for the display to stay on.
    SetKeepAwakeInputSource([] { return KeepAwakeInputs { OwnShipSettings().screenKeepAlive, false, false, false }; });
    // The untouched round has to come first: it expects -1, which the toggled round overwrites for
    // good.
    for (const bool toggle : { false, true }) {
        OwnShipSettings().screenKeepAlive = false;
        // Without a file at the start, its mere existence after the accept tells whether the
        // dialog saved.
        std::remove(PersistantData::SettingsFilePath().c_str());
        auto* dialog = OpenPage<CDlg_display_settings>("Display Options");
        ASSERT_NE(dialog, nullptr);
        if (toggle)
            Click(Part(dialog, "keepAliveBox"));
        EXPECT_FALSE(OwnShipSettings().screenKeepAlive) << "written when accepted";
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        EXPECT_EQ(OwnShipSettings().screenKeepAlive, toggle);
        EXPECT_EQ(FileExists(PersistantData::SettingsFilePath()), toggle) << "saved only when changed";
        EXPECT_EQ(appliedOn, toggle ? 1 : -1);
    }
    // The file is the one written by the toggled round, which came last.
    EXPECT_EQ(SavedValue("COverlayGPSPosition:screen_keep_alive"), "1");
    OwnShipSettings().screenKeepAlive = false;
    // The input source and the backend outlive the window otherwise, and the backend refers to a
    // local of this test.
    SetKeepAwakeInputSource(nullptr);
    SetKeepAwakeBackend(nullptr);
}

TEST_F(SettingsPages, TheChosenThemeSurvivesANewEngine)
{
    auto* dialog = OpenPage<CDlg_display_settings>("Display Options");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Part(dialog, "themeCombo")->property("currentIndex").toInt(), 2) << "System at first";
    // `activated` is the signal the combo box emits when the user picks an entry; index 1 is Dark.
    QMetaObject::invokeMethod(Part(dialog, "themeCombo"), "activated", Q_ARG(int, 1));
    EXPECT_EQ(fixture->window->property("material_theme").toInt(), 1);
    EXPECT_TRUE(fixture->model->darkTheme());
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));

    // Destroyed before the next one is made, so the theme must come from what was kept outside the
    // window and its engine.
    fixture.reset();
    OpenWindow();
    EXPECT_EQ(fixture->window->property("material_theme").toInt(), 1) << "Dark kept";
    EXPECT_TRUE(fixture->model->darkTheme());
    // The choice outlasts the window, so System is put back for the tests that follow.
    fixture->window->setProperty("material_theme", 2);
}

// The theme, brightness and time-out show as they are chosen; Escape and
// the back button put them back, accept keeps them.
TEST_F(SettingsPages, DisplaySettingsRejectedPutBackThemeBrightnessAndTimeout)
{
    enum class Close { Escape, BackButton, Accept };
    for (const Close close : { Close::Escape, Close::BackButton, Close::Accept }) {
        SCOPED_TRACE(static_cast<int>(close));
        // Set anew in each round, so that no round depends on what the one before left behind.
        fixture->window->setProperty("material_theme", 2);
        fixture->model->setScreenDimmer(0.25);
        fixture->model->setUiControlsTimeout_ms(30000);
        auto* dialog = OpenPage<CDlg_display_settings>("Display Options");
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(Part(dialog, "themeCombo"), "activated", Q_ARG(int, 1));
        // Brightness 0.3 makes the dimmer 0.7, and position 0.05 goes to the 3000 ms step; both
        // differ from the starting values, so a reject has something to put back.
        Move(Part(dialog, "brightnessSlider"), 0.3);
        Move(Part(dialog, "timeoutSlider"), 0.05);
        ASSERT_TRUE(fixture->model->darkTheme()) << "at once";

        // The dialog may be deleted while it closes, so it is followed through a guarded pointer
        // and not touched afterwards.
        const QPointer<QQuickItem> closing(dialog);
        if (close == Close::Escape)
            QTest::keyClick(fixture->window, Qt::Key_Escape);
        else if (close == Close::BackButton)
            Click(Part(dialog, "dlgBackButton"));
        else
            QMetaObject::invokeMethod(FrameOf(dialog), "accept");
        ASSERT_TRUE(WaitGone(closing));
        // Only the accept keeps Dark, 0.7 and 3000 ms; Escape and the back button must bring back
        // System, 0.25 and 30000 ms.
        const bool kept = close == Close::Accept;
        EXPECT_EQ(fixture->window->property("material_theme").toInt(), kept ? 1 : 2);
        EXPECT_EQ(fixture->model->darkTheme(), kept);
        EXPECT_NEAR(fixture->model->screenDimmer(), kept ? 0.7 : 0.25, 1e-12);
        EXPECT_EQ(fixture->model->uiControlsTimeout_ms(), kept ? 3000 : 30000);
    }
    fixture->window->setProperty("material_theme", 2);
    fixture->model->setScreenDimmer(0.0);
    fixture->model->setUiControlsTimeout_ms(CVeltropeAppModel::kDefaultUiControlsTimeoutMs);
}

TEST_F(SettingsPages, MapOptionsSavesAcceptedSettingsAndRejectedOnesChangeNothing)
{
    // Rejects first, then accepts; the settings are set to true at the start of each round, so a
    // toggle that takes effect makes them false.
    for (const int code : { 1, 0 }) {
        ChartViewSettings& settings = QuickChartViewSettings();
        settings.changeScaleByZooming = settings.showScaleBar = true;
        SetAutomaticDownload(true);
        // Writes the file with known values, to be compared byte for byte after the reject.
        ASSERT_TRUE(SaveQuickChartViewSettings());
        const std::string before = ReadFile(PersistantData::SettingsFilePath());

        auto* dialog = OpenPage<CDlg_map_settings>("Map Options");
        ASSERT_NE(dialog, nullptr);
        std::vector<int> dismissed;
        std::string savedAtDismiss;
        // Reads the file inside the callback, which proves that the save came before the
        // completion was reported. The lambda refers to locals of this round, so the dialog has to
        // close within it.
        dialog->onDismiss = [&](int closeCode) {
            dismissed.push_back(closeCode);
            savedAtDismiss = SavedValue("CQuickChartView:show_scale_bar");
        };
        for (const char* box : { "zoomingBox", "scaleBarBox", "downloadBox" })
            QMetaObject::invokeMethod(Part(dialog, box), "toggle");
        EXPECT_TRUE(settings.showScaleBar) << "written when accepted";
        ASSERT_TRUE(CloseThroughFrame(dialog, code));

        // Exactly one dismissal, with the code the frame was closed with.
        EXPECT_EQ(dismissed, std::vector<int> { code });
        const bool accepted = code == 0;
        EXPECT_EQ(settings.changeScaleByZooming, !accepted) << code;
        EXPECT_EQ(settings.showScaleBar, !accepted) << code;
        EXPECT_EQ(AutomaticDownload(), !accepted) << code;
        if (accepted) {
            EXPECT_EQ(savedAtDismiss, "0") << "saved before the completion";
            EXPECT_EQ(SavedValue("CQuickChartView:change_scale_by_zooming"), "0");
            EXPECT_EQ(SavedValue("CQuickChartView:show_scale_bar"), "0");
            EXPECT_EQ(SavedValue("CQuickChartView:automatic_download"), "0");
        } else {
            EXPECT_EQ(ReadFile(PersistantData::SettingsFilePath()), before);
        }
    }
    // Puts the three switches back on in memory, as the accepted round left them off.
    SetAutomaticDownload(true);
    QuickChartViewSettings().changeScaleByZooming = QuickChartViewSettings().showScaleBar = true;
}

TEST_F(SettingsPages, AboutShowsTheVersionAndOpensTheSiteOfTheWebSiteEndpoint)
{
    LoopbackHttpServer site;
    // The link is built from this endpoint, so with the loopback server's port in it the address
    // to expect is known.
    SetEndpoint(WebService::WebSite, WebEndpoint { false, LoopbackHttpServer::Host(), site.Port() });
    auto* dialog = OpenPage<CDlg_settings_about>("About");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "versionLabel").toStdString(), "Version 1.2.1");

    OpenedLinks opened;
    // Qt hands http links to this object instead of the desktop, so no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
    Click(Part(dialog, "siteLink"));
    // Removed at once, because Qt would go on calling the local object that receives the links.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(opened.links, std::vector<QString> { QString::fromStdString(site.BaseUrl()) });
    ASSERT_TRUE(CloseThroughFrame(dialog, 1));
}

// Pages whose dialog shows only a close button close on Escape as on it.
TEST_F(SettingsPages, EscapeClosesThePagesThatShowOnlyACloseButton)
{
    for (const char* title : { "About", "Cloud Account" }) {
        SCOPED_TRACE(title);
        // Asked for by the common base type, which fits both dialogs but would also find any other
        // open one, so each must be gone before the next title.
        auto* dialog = OpenPage<CVTDialog>(title);
        ASSERT_NE(dialog, nullptr);
        const QPointer<QQuickItem> closing(dialog);
        QTest::keyClick(fixture->window, Qt::Key_Escape);
        EXPECT_TRUE(WaitGone(closing));
    }
}

// A stand-in cloud sync service that answers the sign-in checks, the
// cloud sync endpoint pointed at it while it lives. Its slow hash runs in
// this thread: the transfers wait for it longer than the program would.
class CheckingService {
public:
    CheckingService()
    {
        // The members are built before this body runs, so the server already has its port and
        // `kept` already holds the endpoint from before.
        SetEndpoint(WebService::CloudSync, { false, LoopbackHttpServer::Host(), server.Port() });
        SetNetworkTransferTimeout(kSlowHashMs);
    }
    ~CheckingService()
    {
        // Puts the program's endpoint and transfer timeout back. A test can therefore take the
        // service away simply by destroying it.
        SetEndpoint(WebService::CloudSync, kept);
        SetNetworkTransferTimeout(kDefaultTransferTimeoutMs);
    }

    // A copy would restore the endpoint a second time when destroyed, so copying is ruled out.
    CheckingService(const CheckingService&) = delete;
    CheckingService& operator=(const CheckingService&) = delete;

    // The sign-in checks wait, unanswered, until released.
    void HoldChecks()
    {
        // Only the sign-in path is held; requests to other paths are still answered.
        server.SetFault(ostrel::standin::StandinSyncService::kSignInPath, LoopbackHttpServer::Fault::Hold);
    }
    // Lets a test wait until a check has really reached the server before it goes on.
    std::size_t HeldChecks() const { return server.HeldCount(); }
    void ReleaseChecks() { server.ReleaseHeld(); }

private:
    static constexpr int kSlowHashMs = 30000;
    // Declared first to read the old endpoint before the constructor body replaces it. The server
    // must likewise come before the service, which is built on it and is destroyed before it.
    const WebEndpoint kept = GetEndpoint(WebService::CloudSync);
    LoopbackHttpServer server;
    const ostrel::standin::StandinSyncService service { server, TestHome() + "/cloud",
        ostrel::standin::StandinSyncService::kQuickHashIterations };
};

// The page after "About" shows the account, signed in once the service
// accepted its remembered password, and signs out: the credential goes
// from memory and from the device, the identity stays.
TEST_F(SettingsPages, CloudAccountShowsTheIdentityAndSignOutDeletesTheRememberedCredential)
{
    // Must stand before the page opens, since opening it starts the check of the remembered
    // password.
    const CheckingService service;
    // The account page has to follow "About" directly in the list, which is also checked at its
    // end for a missing neighbour.
    CGlobalSettingsType* about = CGlobalSettingsType::First();
    while (about && about->Title() != "About")
        about = about->Next();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->Next(), nullptr);
    EXPECT_EQ(about->Next()->Title(), "Cloud Account");

    CloudAccount().IdentitySetting() = "skipper@example.org";
    // The identity and the password must both be in place before the page opens, as the check
    // needs the two together.
    ASSERT_TRUE(RememberCredential("correct horse"));
    auto* dialog = OpenPage<CDlg_cloud_account>("Cloud Account");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "identityLabel").toStdString(), "skipper@example.org");
    // The answer comes through the event loop, so the label is waited for; a failure prints the
    // text it showed last.
    EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "stateLabel") == "Signed in"; }))
        << Text(dialog, "stateLabel").toStdString();
    QQuickItem* signOut = Part(dialog, "signOutButton");
    ASSERT_TRUE(signOut->property("enabled").toBool());
    Click(signOut);
    // Checked right after the click, without waiting: signing out deletes the file and updates the
    // page at once and needs no answer from the service.
    EXPECT_FALSE(FileExists(RememberedCredentialPath()));
    EXPECT_FALSE(CloudAccount().IsSignedIn());
    EXPECT_EQ(CloudAccount().Identity(), "skipper@example.org");
    EXPECT_FALSE(signOut->property("enabled").toBool());
    EXPECT_EQ(Text(dialog, "stateLabel").toStdString(), "Signed out");
    ASSERT_TRUE(CloseThroughFrame(dialog, 1));
    // The identity stays after signing out, so it is cleared by hand for the next test.
    CloudAccount().IdentitySetting().clear();
}

// A page opened while a check runs, its own from a page opened before or a
// sync's sign-in, shows "Checking the account..." and then the outcome.
TEST_F(SettingsPages, CloudAccountOpenedWhileACheckRunsShowsItsOutcome)
{
    CheckingService service;
    // Held before either case starts its check, so that no answer can arrive before the page is
    // opened.
    service.HoldChecks();
    struct Case {
        const char* what;
        std::function<void()> start;
    };
    const Case cases[] = {
        { "the check of a page opened before",
            [&] {
                ASSERT_TRUE(RememberCredential("correct horse"));
                auto* first = OpenPage<CDlg_cloud_account>("Cloud Account");
                ASSERT_NE(first, nullptr);
                // Closing the page leaves its check running, and that is the check the next page
                // must pick up.
                ASSERT_TRUE(CloseThroughFrame(first, 1));
            } },
        { "a sync's sign-in",
            [&] {
                // Answers at once with a name and password in place of the dialog, so the sync's
                // sign-in goes straight on to its check.
                SetCloudSignInHandler([](VT_HWND, const std::string&, CloudSignedIn done) {
                    done(true, { "skipper@example.org", "correct horse", false });
                    return true;
                });
                CloudAccount().SignIn({}, [](bool) {});
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloudAccount().IdentitySetting() = "skipper@example.org";
        c.start();
        // Waits until the check has arrived at the server, so that it is surely running when the
        // page opens.
        ASSERT_TRUE(WaitUntil([&] { return service.HeldChecks() == 1; }));
        auto* page = OpenPage<CDlg_cloud_account>("Cloud Account");
        ASSERT_NE(page, nullptr);
        // Read before the release, while the check cannot have an outcome yet.
        EXPECT_EQ(Text(page, "stateLabel").toStdString(), "Checking the account...");
        // Lets the waiting check go without ending the hold, as the second case again waits for
        // one held check.
        service.ReleaseChecks();
        EXPECT_TRUE(WaitUntil([&] { return Text(page, "stateLabel") == "Signed in"; }))
            << Text(page, "stateLabel").toStdString();
        ASSERT_TRUE(CloseThroughFrame(page, 1));
        SetCloudSignInHandler(nullptr);
        // Forgotten between the cases, so the second one does not start with the first one's
        // sign-in.
        CloudAccount().ForgetCredential();
    }
    CloudAccount().IdentitySetting().clear();
}

// Signed out, the page offers the sign-in dialog and shows its outcome:
// "Signed in" once the service accepted the name and password, "Signed
// out" and a box when it refused them, and when no service could be
// asked, that it was not checked.
TEST_F(SettingsPages, CloudAccountSignsInThroughTheSignInDialogWhileSignedOut)
{
    InstallCloudSignInDialog();
    // On the heap, so that it can be destroyed in the middle of the test.
    auto service = std::make_unique<CheckingService>();
    auto* page = OpenPage<CDlg_cloud_account>("Cloud Account");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(page, "stateLabel").toStdString(), "Signed out");
    QQuickItem* signIn = Part(page, "signInButton");
    struct Case {
        const char* password;
        bool unserved;
        const char* state;
        std::size_t boxes;
    };
    // The same password is refused while the service answers and accepted for the time being when
    // no service can be reached. Only the refusal raises a box and leaves the account signed out.
    const Case cases[] = {
        { "correct horse", false, "Signed in", 0 },
        { "battery staple", false, "Signed out", 1 },
        { "battery staple", true, "Signed in, not checked by the service", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.unserved)
            service.reset();
        // Made in each case, so its count of boxes starts at zero.
        RecordedMessageBoxes boxes;
        // The button shows only while signed out, so the case before must have ended in that
        // state.
        ASSERT_TRUE(signIn->isVisible());
        Click(signIn);

        auto* dialog = fixture->window->findChild<CDlg_cloud_sign_in*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitOpen(dialog));
        Part(dialog, "accountField")->setProperty("text", QStringLiteral("skipper@example.org"));
        Part(dialog, "passwordField")->setProperty("text", QString::fromUtf8(c.password));
        const QPointer<QQuickItem> closing(dialog);
        // The dialog's button bears the same name as the page's; the search starts at the dialog,
        // while the page's own was looked up before it opened.
        Click(Part(dialog, "signInButton"));
        // The dialog closes even with a password that is refused; the refusal appears afterwards,
        // on the page and in the box.
        ASSERT_TRUE(WaitGone(closing));

        EXPECT_TRUE(WaitUntil([&] { return Text(page, "stateLabel") == QString::fromUtf8(c.state); }))
            << Text(page, "stateLabel").toStdString();
        // Signed in also holds for the unchecked sign-in, so the number of boxes tells the cases
        // apart.
        EXPECT_EQ(CloudAccount().IsSignedIn(), c.boxes == 0);
        EXPECT_EQ(Text(page, "identityLabel").toStdString(), "skipper@example.org");
        EXPECT_EQ(signIn->isVisible(), c.boxes > 0);
        ASSERT_EQ(boxes.boxes.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(boxes.boxes[0].text, CCloudAccount::kRefusedText);
        } else {
            // Signs out again, as the next case needs the sign-in button; after a refusal the
            // account is signed out already.
            Click(Part(page, "signOutButton"));
        }
    }
    ASSERT_TRUE(CloseThroughFrame(page, 1));
    SetCloudSignInHandler(nullptr);
    CloudAccount().ForgetCredential();
    CloudAccount().IdentitySetting().clear();
}

// The route settings from their factory values (1.3888889 m/s, 6.0 and
// 0.0 s/m, 120 s averaging, no auto-reverse), restored afterwards.
class RouteSettingsPage : public SettingsPages {
protected:
    void SetUp() override
    {
        // The base opens the window first; the values set after it are those the dialogs will
        // read.
        SettingsPages::SetUp();
        // The units are copied whole, as the tests change the speed unit and the height unit.
        savedUnits = *g_units;
        MarkSettings() = CMarkSettings {};
        OwnShipSettings().averagingTime = 120.0;
    }
    void TearDown() override
    {
        MarkSettings() = CMarkSettings {};
        OwnShipSettings().averagingTime = 120.0;
        *g_units = savedUnits;
        // Last, so the shared settings are back at their values before the window goes.
        SettingsPages::TearDown();
    }

    CDlg_Route_Settings* Open() { return OpenPage<CDlg_Route_Settings>("Route Settings"); }

    CUnits savedUnits;
};

TEST_F(RouteSettingsPage, ShowsOneDecimalInTheUsersUnitsAndAnUntouchedAcceptKeepsTheValues)
{
    struct Case {
        std::int32_t speedUnit;
        std::int32_t heightUnit;
        const char* speed;
        const char* speedUnits;
        const char* ascent;
        const char* elevUnits;
    };
    // 1.3888889 m/s x 3.6 is 5.0 km/h, or 3.1 mph or 2.7 knots. The climb cost is per height, so
    // it shrinks with a smaller unit: 6.0 s/m / 3.281 is 1.8 s/ft, while a fathom of 1.8288 m
    // makes 11.0.
    const Case cases[] = {
        { CUnits::kKmh, CUnits::kHeightMetres, "5.0", "km/h", "6.0", "sec/m" },
        { CUnits::kMph, CUnits::kHeightFeet, "3.1", "mph", "1.8", "sec/ft" },
        { CUnits::kKnots, CUnits::kFathoms, "2.7", "kts", "11.0", "sec/fathom" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedUnits);
        g_units->speedUnit = c.speedUnit;
        g_units->heightUnit = c.heightUnit;
        auto* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "speedField").toStdString(), c.speed);
        EXPECT_EQ(Text(dialog, "speedUnits").toStdString(), c.speedUnits);
        EXPECT_EQ(Text(dialog, "ascentField").toStdString(), c.ascent);
        EXPECT_EQ(Text(dialog, "descentField").toStdString(), "0.0");
        EXPECT_EQ(Text(dialog, "ascentUnits").toStdString(), c.elevUnits);
        EXPECT_EQ(Text(dialog, "descentUnits").toStdString(), c.elevUnits);
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        // Compared exactly: the shown 3.1 mph converted back would give about 1.386 m/s.
        EXPECT_EQ(MarkSettings().horizontalSpeed, 1.3888889f) << "not the shown value converted back";
        EXPECT_EQ(MarkSettings().ascentSecondsPerMetre, 6.0f);
        EXPECT_EQ(MarkSettings().descentSecondsPerMetre, 0.0f);
        // An untouched accept still writes the values to the file.
        EXPECT_EQ(SavedReal<float>("CMarkManager:ascent_sec_per_meter"), 6.0f);
    }
}

TEST_F(RouteSettingsPage, AcceptStoresEditedNumbersTheSettingsTakeAndKeepsTheRest)
{
    struct Case {
        const char* speed; // km/h
        const char* ascent; // s/ft
        const char* descent;
        float speedStored; // m/s
        float ascentStored; // s/m
        float descentStored;
    };
    // 7.2 km/h / 3.6 is 2.0 m/s, and 1 s/ft x 3.281 is 3.281 s/m. " 1.8 " differs from the shown
    // "1.8" by its blanks and so counts as an edit, stored as about 5.906. A speed of 0 is
    // refused, but 0 for the descent is taken. Text that is no number, negative or not finite
    // keeps the old value; 1e400 is beyond the range of a double.
    const Case cases[] = {
        { "5", "1.8288", "1", 1.3888889f, 6.0003f, 3.281f },
        { "7.2", " 1.8 ", "0", 2.0f, 1.8f * 3.281f, 0.0f },
        { "abc", "-2", "inf", 1.3888889f, 6.0f, 0.0f },
        { "0", "", "-0.5", 1.3888889f, 6.0f, 0.0f },
        { "-5", "nan", "1e400", 1.3888889f, 6.0f, 0.0f },
    };
    g_units->speedUnit = CUnits::kKmh;
    g_units->heightUnit = CUnits::kHeightFeet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Back to the factory values in each case, so a refused field can be seen to keep
        // 1.3888889, 6.0 and 0.0.
        MarkSettings() = CMarkSettings {};
        auto* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        Part(dialog, "speedField")->setProperty("text", QString::fromLatin1(c.speed));
        Part(dialog, "ascentField")->setProperty("text", QString::fromLatin1(c.ascent));
        Part(dialog, "descentField")->setProperty("text", QString::fromLatin1(c.descent));
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        // A small tolerance, because the stored floats went through a unit conversion.
        EXPECT_NEAR(MarkSettings().horizontalSpeed, c.speedStored, 1e-6f);
        EXPECT_NEAR(MarkSettings().ascentSecondsPerMetre, c.ascentStored, 1e-4f);
        EXPECT_NEAR(MarkSettings().descentSecondsPerMetre, c.descentStored, 1e-4f);
        // Whatever was stored, edited or kept, must be the same in the file.
        EXPECT_EQ(SavedReal<float>("CMarkManager:horiz_speed"), MarkSettings().horizontalSpeed);
    }
}

// The averaging time is whole seconds of the own-ship section, saved with
// the route settings; the switch is the mark manager's.
TEST_F(RouteSettingsPage, AveragingTimeAndAutoReverseAreSavedWhenAccepted)
{
    struct Case {
        const char* averaging; // nullptr: left as shown
        double stored;
    };
    // 12.7 s is shown cut off as 12, not rounded to 13. Left as shown it is stored as 12.0, unlike
    // the speeds, which keep their exact value; 30.9 is cut to 30. Refused text keeps the full
    // 12.7.
    const Case cases[] = { { nullptr, 12.0 }, { "30.9", 30.0 }, { "abc", 12.7 }, { "-5", 12.7 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.averaging ? c.averaging : "unedited");
        OwnShipSettings().averagingTime = 12.7;
        MarkSettings().autoReverse = false;
        // Puts 12.7 into the file, so that each case starts with file and memory in agreement.
        ASSERT_TRUE(SaveOwnShipSettings());
        auto* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "averagingField").toStdString(), "12");
        if (c.averaging)
            Part(dialog, "averagingField")->setProperty("text", QString::fromLatin1(c.averaging));
        // From false the toggle gives true, which is expected in each case, even beside a refused
        // averaging time.
        QMetaObject::invokeMethod(Part(dialog, "reverseBox"), "toggle");
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        EXPECT_DOUBLE_EQ(OwnShipSettings().averagingTime, c.stored);
        EXPECT_EQ(SavedReal<double>("COverlayGPSPosition:averaging_time"), c.stored);
        EXPECT_TRUE(MarkSettings().autoReverse);
        EXPECT_EQ(SavedValue("CMarkManager:auto_reverse"), "1");
    }
}

TEST_F(RouteSettingsPage, RejectChangesNothing)
{
    // Makes sure there is a file with known contents to compare with after the reject.
    ASSERT_TRUE(SaveMarkSettings());
    const std::string before = ReadFile(PersistantData::SettingsFilePath());
    auto* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // 9 is a value each of these fields would take, so nothing but the reject keeps it out.
    for (const char* field : { "speedField", "ascentField", "descentField", "averagingField" })
        Part(dialog, field)->setProperty("text", QStringLiteral("9"));
    QMetaObject::invokeMethod(Part(dialog, "reverseBox"), "toggle");
    ASSERT_TRUE(CloseThroughFrame(dialog, 1));
    EXPECT_EQ(MarkSettings().horizontalSpeed, 1.3888889f);
    EXPECT_EQ(MarkSettings().ascentSecondsPerMetre, 6.0f);
    EXPECT_FALSE(MarkSettings().autoReverse);
    EXPECT_DOUBLE_EQ(OwnShipSettings().averagingTime, 120.0);
    // Byte for byte the same, so the reject has not even rewritten the file with other values.
    EXPECT_EQ(ReadFile(PersistantData::SettingsFilePath()), before);
}

} // namespace
