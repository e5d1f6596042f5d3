#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

class QQuickWindow;

// Qt Quick's drawn save dialog (used when the platform has none) ties its
// file name field to the entry its list selects: moving to another folder
// selects that folder's first entry and shows its name, Save then opens that
// folder instead of saving, and a typed name becomes a URL without the
// file scheme, which names no local file. The keeper holds the name the
// user typed or picked and keeps the dialog's selected file the local file
// of that name in the current folder, the field showing the name. Return in
// the field saves under that name, as the Save button does, once a press.
class CSaveNameKeeper : public QObject {
    Q_OBJECT

public:
    // Attaches a keeper to the drawn save dialog showing in the window, if
    // there is one, starting with the suggested name.
    static void Attach(QQuickWindow* window, const QString& suggestedName);

private slots:
    void OnTyped();
    void OnSelectedFileChanged();

private:
    CSaveNameKeeper(QObject* drawnDialog, QQuickItem* nameField, const QString& name);
    // Return and Enter in the name field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Presses the dialog's Save button while the dialog is open.
    void Save();
    // Makes the selected file the kept name in the current folder, unless
    // `adoptChosenFile` and a file was chosen, whose name is then kept.
    void Keep(bool adoptChosenFile);

    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_field;
    QString m_name;
    bool m_setting = false;
};
