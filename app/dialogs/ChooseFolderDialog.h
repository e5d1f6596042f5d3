#pragma once

#include "app/dialogs/VTDialog.h"
#include "shell/FolderChooser.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <string>

// The folder chooser, "qrc:/chooseDirectoryLabs.qml" (QML type
// CDlgChooseFolder of "com.veltrope.vt"): Qt Quick's FolderDialog, opened
// in the remembered folder (the last one chosen or asked to start in; the
// documents folder at first and when that folder is gone). The QML hands
// the accepted folder to `choose`, or closes with 1 when cancelled. Having
// no frame to collapse, it goes at once.
class CDlgChooseFolder : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl directory READ directory CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/chooseDirectoryLabs.qml";

    explicit CDlgChooseFolder(QQuickItem* parent = nullptr);

    QUrl directory() const;

    // Called once with the chosen folder, or with an empty text.
    FolderChosen done;

public slots:
    // The folder accepted: a local one becomes the remembered folder and
    // the answer; any other URL counts as a cancel. Closes with 0.
    void choose(const QUrl& folder);

protected:
    void OnClose(int code) override;

private:
    std::string m_chosen;
};

// Installs the folder chooser of shell/FolderChooser.h; a non-empty start
// folder becomes the remembered folder as the chooser opens.
void InstallFolderChooser();
