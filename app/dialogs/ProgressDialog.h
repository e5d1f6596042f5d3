#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>

struct CProgressDialogData;

// The progress dialog of a long job, from "qrc:/dlg_progress.qml" (QML type
// CDlg_progress of "com.veltrope.vt") on the fixed-size frame: a message,
// the fraction done, an estimate of the time left and a Cancel button.
//
// The job, on any thread, writes only into its CProgressDialogData; the
// dialog reads the record every 200 ms on the user-interface thread until
// the job says it finished. It then closes with 0, or -1 when the user
// cancelled; a job that failed (an error text) first shows it in an "Error"
// box and closes with 1 once the box is answered. The completion runs once,
// when the dialog closes; the record must live until then.
class CDlg_progress : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress MEMBER progress NOTIFY changed)
    Q_PROPERTY(bool cancelable MEMBER cancelable NOTIFY changed)
    Q_PROPERTY(bool plug_in_message_hidden MEMBER plug_in_message_hidden NOTIFY changed)
    Q_PROPERTY(QString message MEMBER message NOTIFY changed)
    Q_PROPERTY(QString time_remaining MEMBER time_remaining NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_progress.qml";
    static constexpr int kTickMs = 200;
    // Ticks of the first window the estimate measures (2 s).
    static constexpr int kTicksPerEstimate = 10;
    // Estimates longer than this show the charger line.
    static constexpr std::int64_t kChargerHintSeconds = 300;

    // Starts polling.
    explicit CDlg_progress(QQuickItem* parent = nullptr);

    double progress = 0.0; // fraction done, 0 to 1
    bool cancelable = true;
    bool plug_in_message_hidden = true; // shown once an estimate passed 5 minutes; never hidden again
    QString message;
    QString time_remaining; // empty until the first estimate
    // Called once, when the dialog closes, with the record; may be empty.
    std::function<void(CProgressDialogData*)> completion;

    // The record the dialog shows; not owned.
    void Attach(CProgressDialogData* data) { m_data = data; }

    // One poll of the record, as the timer makes every 200 ms: nothing
    // without a record or once the job was seen finished.
    void Tick();

    // The code the dialog closed with; meaningful once it closes.
    int Result() const { return m_result; }

public slots:
    // Asks the job to stop: sets the record's cancelled flag and calls its
    // cancel callback. The dialog stays until the job finished.
    void clickedCancel();

signals:
    void changed();

protected:
    void OnClose(int code) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Finish();
    void Estimate(double fraction);
    void StopTimer();

    CProgressDialogData* m_data = nullptr;
    int m_ticks = 0; // since the last estimate
    double m_lastFraction = 0.0; // at the last estimate
    double m_smoothedStep = 0.0; // fraction gained per estimate window, averaged
    int m_timerId = -1;
    int m_result = 0;
};

// Installs the progress dialog of shell/ProgressDialogData.h: each request
// shows as a CDlg_progress at its owner's item and point, or, without an
// item, centred on the main window's parent item, the request's title as
// its first message; the request's onClosed is its completion. A request
// without a record is refused.
void InstallProgressDialog();
