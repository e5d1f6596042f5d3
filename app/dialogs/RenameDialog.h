#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>

// The program's text-input dialog, from "qrc:/dlg_rename.qml": a title, an
// optional message and one text field. The QML writes `name` only on
// accept, and every close calls `onDone` with the name in UTF-8, so a
// cancelled dialog reports the name it was opened with. The name is cut to
// what a layout file stores, the least of the files that keep names.
class CDlg_Rename : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString name MEMBER name NOTIFY changed)
    Q_PROPERTY(QString message MEMBER message NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_rename.qml";

    explicit CDlg_Rename(QQuickItem* parent = nullptr);

    QString title = QStringLiteral("Rename");
    QString message;
    QString name;
    std::function<void(const std::string& name)> onDone;

signals:
    void changed();

protected:
    void OnClose(int code) override;
};

// Installs the rename dialog of the odometers (OwnShipDialogs.h).
void InstallOdometerDialog();

// Installs the rename dialog, titled "Change text", as the text dialog of
// static-text items (SimpleItems.h).
void InstallStaticTextDialog();
