// A message box in the main window: from MessageBoxInfo to the first frame
// that shows it, its component cached (target under 10 ms), beside a
// QtQuick.Controls Dialog with the same texts from a component made once;
// and the frames of the box's 250 ms opening (target: none above 16.7 ms,
// reported as max_frame_ms). The main menu's entries as a pop-up menu: from
// CMenuTree::ShowPopup to the first frame that shows it (target under
// 30 ms), beside a static QtQuick.Controls Menu of the same entries. A
// mark's edit dialog: from COverlayMark::EditMarkProperties to the first
// frame that shows it, its component cached (target under 50 ms).
//
// Runs offscreen with the software renderer in a home folder of its own, in
// a window of 1024 x 768. Times are real times.

#include "MainWindowDialogs.h"
#include "QuickBenchmarks.h"

#include "app/MessageBoxDlg.h"
#include "app/VTPopupMenu.h"
#include "app/VeltropeAppModel.h"
#include "app/adaptors/ItemCreators.h"
#include "app/dialogs/Dlg_edit_mark.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "platform/NumericLocale.h"
#include "shell/ActionSheetMenu.h"
#include "shell/MessageBoxes.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr const char* kTitle = "Check for Updates";
constexpr const char* kText = "3 Packages are up-to-date";

// The main window with the message boxes.
class MainWindow : public benchwindow::MainWindow {
public:
    CMessageBoxDlg* Box() const { return Shown<CMessageBoxDlg>(); }
    void CloseBox() { Close<CMessageBoxDlg>(0); }
};

using benchwindow::TimeToFirstFrame;

// A QtQuick.Controls popup of the document, from a component made once,
// opened over the main window each iteration.
void TimeControlsPopupToFirstFrame(benchmark::State& state, const char* document)
{
    MainWindow main;
    QQmlComponent component(&main.engine);
    component.setData(document, QUrl(QStringLiteral("qrc:/bench_popup.qml")));
    QObject* popup = nullptr;
    const auto show = [&] {
        popup = component.create();
        if (!popup)
            qFatal("%s", qPrintable(component.errorString()));
        popup->setParent(main.dialogParent);
        popup->setProperty("parent", QVariant::fromValue(main.dialogParent));
        QMetaObject::invokeMethod(popup, "open");
    };
    TimeToFirstFrame(state, *main.window, show, [&popup] { delete popup; });
}

void BM_MessageBoxInfoToFirstFrame(benchmark::State& state)
{
    MainWindow main;
    TimeToFirstFrame(
        state, *main.window, [] { MessageBoxInfo({}, kTitle, kText); }, [&main] { main.CloseBox(); });
}
BENCHMARK(BM_MessageBoxInfoToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ControlsDialogToFirstFrame(benchmark::State& state)
{
    TimeControlsPopupToFirstFrame(state,
        "import QtQuick\nimport QtQuick.Controls\n"
        "Dialog { anchors.centerIn: parent; modal: true; title: \"Check for Updates\"\n"
        "    standardButtons: Dialog.Ok\n"
        "    Label { text: \"3 Packages are up-to-date\" } }\n");
}
BENCHMARK(BM_ControlsDialogToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each iteration the whole opening; the time is that of its longest frame.
void BM_MessageBoxOpeningFrames(benchmark::State& state)
{
    MainWindow main;
    SecondsToNextFrame(*main.window, [] { MessageBoxInfo({}, kTitle, kText); });
    main.CloseBox();
    double longest = 0.0;
    for (auto _ : state) {
        MessageBoxInfo({}, kTitle, kText);
        QQuickItem* frame = main.Box()->findChild<QQuickItem*>(QStringLiteral("dlgFixedSize"));
        double iterationLongest = 0.0;
        bool opened = false;
        while (!opened) {
            iterationLongest
                = std::max(iterationLongest, SecondsToNextFrame(*main.window, [&] { main.window->update(); }));
            opened = frame->property("state").toString() == QLatin1String("expanded")
                && !frame->property("isTransitioning").toBool();
        }
        state.SetIterationTime(iterationLongest);
        longest = std::max(longest, iterationLongest);
        state.PauseTiming();
        main.CloseBox();
        state.ResumeTiming();
    }
    state.counters["max_frame_ms"] = longest * 1e3;
}
BENCHMARK(BM_MessageBoxOpeningFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MarkDialogToFirstFrame(benchmark::State& state)
{
    MainWindow main;
    COverlayMark* mark = MarkManager().AddMark(nullptr, 52.0, 4.2);
    const VT_HWND page { CVeltropeAppModel::Instance()->CurrentPageItem(), 0.0, 0.0 };
    TimeToFirstFrame(
        state, *main.window, [&] { mark->EditMarkProperties(page, {}); }, [&main] { main.Close<CDlg_edit_mark>(1); });
    MarkManager().DeleteAll();
}
BENCHMARK(BM_MarkDialogToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main menu's entries: a title, the Settings submenu with the Units
// submenu, and three entries.
std::unique_ptr<CMenuTree> MainMenu()
{
    auto menu = std::make_unique<CMenuTree>("Main Menu", nullptr);
    for (const char* path : { "Settings:Map Options", "Settings:Units:Metric", "Settings:Units:Nautical" })
        menu->AddFunc(path, [] {});
    menu->AddFunc("Settings:Units:Statute", Appearance::kCurrent, [] {});
    for (const char* path : { "Settings:AIS Settings", "Lock Screen", "Help", "Quit App" })
        menu->AddFunc(path, [] {});
    return menu;
}

// Closes the menu shown and waits until it has gone.
void ClosePopupMenu(QQuickWindow& window)
{
    QPointer<CVTPopupMenu> popup = window.contentItem()->findChild<CVTPopupMenu*>();
    if (!popup)
        qFatal("no pop-up menu");
    QMetaObject::invokeMethod(popup->findChild<QObject*>(QStringLiteral("popupMenu")), "close");
    RunEventsUntil([&popup] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.isNull();
    });
}

void BM_MainMenuToFirstFrame(benchmark::State& state)
{
    MainWindow main;
    const PopupMenus popups;
    TimeToFirstFrame(
        state, *main.window, [] { CMenuTree::ShowPopup(MainMenu(), {}); }, [&main] { ClosePopupMenu(*main.window); });
}
BENCHMARK(BM_MainMenuToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ControlsMenuToFirstFrame(benchmark::State& state)
{
    TimeControlsPopupToFirstFrame(state,
        "import QtQuick\nimport QtQuick.Controls\n"
        "Menu { cascade: true\n"
        "    MenuItem { text: \"Main Menu\"; enabled: false }\n"
        "    Menu { title: \"Settings\"; cascade: true\n"
        "        MenuItem { text: \"Map Options\" }\n"
        "        Menu { title: \"Units\"\n"
        "            MenuItem { text: \"Metric\" }\n"
        "            MenuItem { text: \"Nautical\" }\n"
        "            MenuItem { text: \"Statute\"; font.bold: true; highlighted: true } }\n"
        "        MenuItem { text: \"AIS Settings\" } }\n"
        "    MenuItem { text: \"Lock Screen\" }\n"
        "    MenuItem { text: \"Help\" }\n"
        "    MenuItem { text: \"Quit App\" } }\n");
}
BENCHMARK(BM_ControlsMenuToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string home;
    return RunQuickBenchmarksInOwnHome(argc, argv, home, [] {
        UseCNumericLocale();
        InstallDisplayWindowFactory();
        InstallMessageBoxes();
        InstallMarkEditor();
    });
}
