#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CDisplayViewPageSet;
struct CDataStartTimer;

// The race start countdown, from "qrc:/Dlg_start_settings.qml": its length,
// a start now or at a local time of day, a new track at the start and the
// page shown after it. Property writers write straight into the start
// timer (CDataStartTimer); the QML writes them only on its buttons and on
// accept.
//
// "Start" starts the countdown now, "Set Start-At time" at the next coming
// local time of the three fields; both close the dialog as accepted.
// "Stop" clears the start time and publishes it at once, leaving the dialog
// open and the settings file alone. Accepting publishes the timer (page ids
// cleared without a page after the start) and saves its settings section;
// any other close changes nothing more.
class CDlg_start_settings : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int period_minutes READ periodMinutes WRITE setPeriodMinutes NOTIFY changed)
    Q_PROPERTY(int start_at_hour READ startAtHour WRITE setStartAtHour NOTIFY changed)
    Q_PROPERTY(int start_at_minute READ startAtMinute WRITE setStartAtMinute NOTIFY changed)
    Q_PROPERTY(int start_at_second READ startAtSecond WRITE setStartAtSecond NOTIFY changed)
    Q_PROPERTY(bool new_track_at_start READ newTrackAtStart WRITE setNewTrackAtStart NOTIFY changed)
    Q_PROPERTY(QString page_after_start READ pageAfterStart WRITE setPageAfterStart NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_start_settings.qml";

    // The page set whose pages can follow the start; null without one.
    using PageSetSource = std::function<CDisplayViewPageSet*()>;

    explicit CDlg_start_settings(QQuickItem* parent = nullptr);

    // The opening: the timer, the local time of day of its start and the
    // title of its page after the start, then `changed`.
    void Initialise(CDataStartTimer& timer, PageSetSource pages);

    int periodMinutes() const;
    void setPeriodMinutes(int minutes);
    int startAtHour() const { return m_startAtHour; }
    void setStartAtHour(int hour);
    int startAtMinute() const { return m_startAtMinute; }
    void setStartAtMinute(int minute);
    int startAtSecond() const { return m_startAtSecond; }
    void setStartAtSecond(int second);
    bool newTrackAtStart() const;
    void setNewTrackAtStart(bool on);
    QString pageAfterStart() const { return m_pageAfterStart; }
    void setPageAfterStart(const QString& title);

public slots:
    void onClickedStart();
    void onClickedStop();
    void onClickedStartAt();
    // The pages of the set in a menu at the button, the chosen one marked.
    void onClickedChooseLayout(QQuickItem* button);

signals:
    void changed();

protected:
    void OnClose(int code) override;

private:
    CDataStartTimer* m_timer = nullptr;
    PageSetSource m_pages;
    int m_startAtHour = 0;
    int m_startAtMinute = 0;
    int m_startAtSecond = 0;
    QString m_pageAfterStart;
};

// The start time of a countdown to the local time of day: today's, or
// tomorrow's once today's is earlier than the clock (seconds since 1970,
// truncated to whole seconds). Tomorrow is the next calendar day, so a
// change to or from summer time in between keeps the time of day.
double NextLocalTimeOfDay(double clock, int hour, int minute, int second);

// Installs the opener of the start timer's dialog (RaceDialogs.h), over the
// page set that `pages` gives when it opens.
void InstallStartTimerDialog(CDlg_start_settings::PageSetSource pages);
