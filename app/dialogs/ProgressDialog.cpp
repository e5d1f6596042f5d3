#include "app/dialogs/ProgressDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "core/text/StringUtils.h"
#include "shell/MessageBoxes.h"
#include "shell/ProgressDialogData.h"

#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <utility>

namespace {

// Estimates that gain less per window than this are too unsure to show.
constexpr double kSmallestStep = 0.0001;

// "1 hour , 2 mins", "2 hours, 1 min ", "10 minutes", "1 m, 59 s",
// "59 seconds", "1 second ": the letter of a plural, or a blank instead.
std::string FormatTimeRemaining(std::int64_t seconds)
{
    const auto plural = [](long long count) { return count == 1 ? ' ' : 's'; };
    const long long minutes = seconds / 60;
    const long long s = seconds % 60;
    const long long hours = minutes / 60;
    const long long m = minutes % 60;
    if (hours >= 1)
        return FormatString("%lld hour%c, %lld min%c", hours, plural(hours), m, plural(m));
    if (m >= 2)
        return FormatString("%lld minutes", m);
    if (m < 1)
        return FormatString("%lld second%c", s, plural(s));
    return FormatString("1 m, %lld s", s);
}

bool ShowProgressDialogBox(const ProgressDialogRequest& request)
{
    if (!request.data)
        return false;
    return CreateDialog<CDlg_progress>(request.owner, [&request](CDlg_progress& dialog) {
        dialog.Attach(request.data);
        dialog.message = QString::fromStdString(request.title);
        dialog.cancelable = request.cancelable;
        dialog.completion = [onClosed = request.onClosed](CProgressDialogData*) {
            if (onClosed)
                onClosed();
        };
    }) != nullptr;
}

} // namespace

CDlg_progress::CDlg_progress(QQuickItem* parent)
    : CVTDialog(parent)
    , m_timerId(startTimer(kTickMs, Qt::CoarseTimer))
{ }

void CDlg_progress::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        Tick();
    else
        CVTDialog::timerEvent(event);
}

void CDlg_progress::Tick()
{
    if (!m_data || m_timerId < 0)
        return;
    ++m_ticks;
    if (m_data->finished) {
        Finish();
        return;
    }
    if (const std::int64_t total = m_data->total; total != 0) {
        const double fraction = static_cast<double>(m_data->done) / static_cast<double>(total);
        progress = fraction;
        if (m_ticks >= kTicksPerEstimate)
            Estimate(fraction);
    }
    if (const std::string* text = m_data->pendingMessage.exchange(nullptr))
        message = QString::fromStdString(*text);
    if (m_data->restartEstimate.exchange(false)) {
        m_ticks = 0;
        m_lastFraction = 0.0;
    }
    emit changed();
}

// A stalled job keeps the old estimate; once it moves again the estimate
// covers the whole window since the last one.
void CDlg_progress::Estimate(double fraction)
{
    const double step = fraction - m_lastFraction;
    const double remaining = std::max(0.0, 1.0 - fraction); // a job may count past its total
    m_smoothedStep = ((m_smoothedStep > 0.0 ? m_smoothedStep : step) + step) * 0.5;
    if (step <= 0.0 || m_smoothedStep <= kSmallestStep)
        return;
    const auto seconds = static_cast<std::int64_t>(m_ticks * kTickMs / 1000.0 * remaining / m_smoothedStep);
    if (seconds > kChargerHintSeconds)
        plug_in_message_hidden = false;
    m_lastFraction = fraction;
    m_ticks = 0;
    time_remaining = QString::fromStdString(FormatTimeRemaining(seconds));
}

// The job ended: an error shows first and closes the dialog when answered
// (also when no box can show, which answers at once).
void CDlg_progress::Finish()
{
    StopTimer();
    if (!m_data->errorText.empty()) {
        const QPointer<CDlg_progress> self(this);
        MessageBoxOK(VT_HWND { this, 0.0, 0.0 }, "Error", m_data->errorText.c_str(), [self] {
            if (self)
                self->closeDialog(1);
        });
        return;
    }
    closeDialog(m_data->cancelled ? -1 : 0);
}

void CDlg_progress::clickedCancel()
{
    if (!m_data || IsClosing())
        return;
    m_data->cancelled = true;
    if (m_data->cancelCallback)
        m_data->cancelCallback();
}

void CDlg_progress::OnClose(int code)
{
    StopTimer();
    m_result = code;
    // The completion may end the record's life.
    CProgressDialogData* data = std::exchange(m_data, nullptr);
    if (const std::function<void(CProgressDialogData*)> call = completion)
        call(data);
}

void CDlg_progress::StopTimer()
{
    if (m_timerId < 0)
        return;
    killTimer(m_timerId);
    m_timerId = -1;
}

void InstallProgressDialog()
{
    SetShowProgressDialogHandler(ShowProgressDialogBox);
}
