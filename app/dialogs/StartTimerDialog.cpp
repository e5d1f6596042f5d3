/*
 * Edits the race start timer in place and publishes it to its listeners. Initialise copies the
 * start's time of day and the page title into the dialog, while the period and the new-track flag
 * are read from and written to the timer directly. The start buttons set the timer's start time
 * and then close with code 0, so that OnClose publishes and saves it. The timer must be set by
 * Initialise first; until then the handlers leave it alone.
 */
#include "app/dialogs/StartTimerDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "core/channels/Listener.h"
#include "core/heartbeat/Heartbeat.h"
#include "displayviews/PageSet.h"
#include "instruments/race/RaceDialogs.h"
#include "instruments/race/StartData.h"
#include "shell/ActionSheetMenu.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <memory>

namespace {

constexpr int kPlainEntry = 0;
constexpr int kHighlightedEntry = 5;

CDisplayView::Signature SignatureOf(const CDataStartTimer& timer)
{
    CDisplayView::Signature signature {};
    std::copy(std::begin(timer.afterStartPage), std::end(timer.afterStartPage), signature.begin());
    return signature;
}

// The page of the set the timer's page ids pick; null without ids or set.
CDisplayView* PageAfterStart(const CDataStartTimer& timer, const CDisplayViewPageSet* pageSet)
{
    // A first id of 0 means no page is chosen, which is the state OnClose leaves when it clears
    // the ids.
    if (!pageSet || timer.afterStartPage[0] == 0)
        return nullptr;
    return pageSet->FindPageBySignature(SignatureOf(timer));
}

std::tm LocalTime(std::time_t time)
{
    std::tm local {};
    localtime_r(&time, &local);
    return local;
}

} // namespace

// A time equal to the current second still counts as today: at 14:30:10, asking for 14:30:10 gives
// now, and 14:30:09 gives tomorrow.
double NextLocalTimeOfDay(double clock, int hour, int minute, int second)
{
    const auto now = static_cast<std::time_t>(std::trunc(clock));
    const std::tm today = LocalTime(now);
    // mktime works out whether summer time holds at the time asked for.
    const auto onDay = [&](int days) {
        std::tm day = today;
        // May run past the end of the month; mktime normalises it, so January 32 becomes February
        // 1.
        day.tm_mday += days;
        day.tm_hour = hour;
        day.tm_min = minute;
        day.tm_sec = second;
        day.tm_isdst = -1;
        return std::mktime(&day);
    };
    std::time_t start = onDay(0);
    if (start < now)
        start = onDay(1);
    return double(start);
}

CDlg_start_settings::CDlg_start_settings(QQuickItem* parent)
    : CVTDialog(parent)
{ }

// Sets the members directly instead of through the setters, so opening does not mark the dialog
// changed, and one signal at the end covers all the properties.
void CDlg_start_settings::Initialise(CDataStartTimer& timer, PageSetSource pages)
{
    m_timer = &timer;
    m_pages = std::move(pages);
    const std::tm start = LocalTime(static_cast<std::time_t>(std::trunc(timer.timeOfStart)));
    m_startAtHour = start.tm_hour;
    m_startAtMinute = start.tm_min;
    m_startAtSecond = start.tm_sec;
    if (CDisplayView* page = PageAfterStart(timer, m_pages ? m_pages() : nullptr))
        m_pageAfterStart = QString::fromStdString(page->GetTitle());
    emit changed();
}

int CDlg_start_settings::periodMinutes() const
{
    return m_timer ? m_timer->periodMinutes : 0;
}

void CDlg_start_settings::setPeriodMinutes(int minutes)
{
    // Store deduces one type from both arguments, so the value is converted to the field's exact
    // type.
    if (m_timer)
        Store(m_timer->periodMinutes, std::int32_t(minutes));
}

// The three time fields stay in the dialog; only onClickedStartAt turns them into a start time.
void CDlg_start_settings::setStartAtHour(int hour)
{
    Store(m_startAtHour, hour);
}

void CDlg_start_settings::setStartAtMinute(int minute)
{
    Store(m_startAtMinute, minute);
}

void CDlg_start_settings::setStartAtSecond(int second)
{
    Store(m_startAtSecond, second);
}

bool CDlg_start_settings::newTrackAtStart() const
{
    return m_timer && m_timer->newTrackAtStart;
}

void CDlg_start_settings::setNewTrackAtStart(bool on)
{
    if (m_timer)
        Store(m_timer->newTrackAtStart, on);
}

// Changes only the title. The matching page ids are written by the layout menu, and an empty title
// makes OnClose clear them.
void CDlg_start_settings::setPageAfterStart(const QString& title)
{
    if (title == m_pageAfterStart)
        return;
    m_pageAfterStart = title;
    emit changed();
}

void CDlg_start_settings::onClickedStart()
{
    if (m_timer)
        m_timer->timeOfStart = HeartbeatNow() + periodMinutes() * 60.0;
    closeDialog(0);
}

void CDlg_start_settings::onClickedStop()
{
    if (!m_timer)
        return;
    m_timer->timeOfStart = 0.0;
    // Published here because no close follows to do it.
    Listener<CDataStartTimer>::Publish(*m_timer);
}

void CDlg_start_settings::onClickedStartAt()
{
    if (m_timer)
        m_timer->timeOfStart = NextLocalTimeOfDay(HeartbeatNow(), m_startAtHour, m_startAtMinute, m_startAtSecond);
    closeDialog(0);
}

void CDlg_start_settings::onClickedChooseLayout(QQuickItem* button)
{
    if (!m_timer)
        return;
    auto menu = std::make_unique<CActionSheetMenu>("Layout after start", nullptr);
    // The page set is asked for anew each time the menu opens, so the list shows its current
    // pages.
    if (const CDisplayViewPageSet* pageSet = m_pages ? m_pages() : nullptr) {
        const CDisplayView* chosen = PageAfterStart(*m_timer, pageSet);
        for (const std::unique_ptr<CDisplayView>& page : pageSet->Pages()) {
            const std::string title = page->GetTitle();
            const CDisplayView::Signature signature = page->GetSignature();
            // The menu can outlive the dialog and the pages, so the entry holds a guarded pointer
            // to the dialog and copies of the title and signature.
            menu->AddFunc(title, page.get() == chosen ? kHighlightedEntry : kPlainEntry,
                [dialog = QPointer<CDlg_start_settings>(this), title, signature] {
                    if (!dialog || !dialog->m_timer)
                        return;
                    std::copy(signature.begin(), signature.end(), std::begin(dialog->m_timer->afterStartPage));
                    dialog->setPageAfterStart(QString::fromStdString(title));
                });
        }
    }
    CMenuTree::ShowPopup(std::move(menu), VT_HWND { button, 0.0, 0.0 });
}

void CDlg_start_settings::OnClose(int code)
{
    if (code != 0 || !m_timer)
        return;
    if (m_pageAfterStart.isEmpty())
        std::fill(std::begin(m_timer->afterStartPage), std::end(m_timer->afterStartPage), 0u);
    Listener<CDataStartTimer>::Publish(*m_timer);
    CDataStartTimer::SaveSettings();
}

void InstallStartTimerDialog(CDlg_start_settings::PageSetSource pages)
{
    // The handler keeps its own copy of the page source and passes a copy to each dialog, so it
    // can open the dialog repeatedly.
    SetStartTimerDialogHandler([pages = std::move(pages)](VT_HWND window) {
        CreateDialog<CDlg_start_settings>(
            window, [&](CDlg_start_settings& dialog) { dialog.Initialise(CDataStartTimer::Current(), pages); });
    });
}
