#pragma once

#include "app/dialogs/VTDialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// The About box, from "qrc:/dlg_settings_about.qml", opened by the settings
// page "About": the program's version, the toolkit it was built with and a
// link to the maker's web site (the "web_site" endpoint).
class CDlg_settings_about : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString kit READ kit CONSTANT)
    Q_PROPERTY(QString webSite READ webSite CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/dlg_settings_about.qml";

    explicit CDlg_settings_about(QQuickItem* parent = nullptr);

    QString version() const;
    // The toolkit's version and the build's architecture, in parentheses.
    QString kit() const;
    QString webSite() const;

    // Opens the link in the desktop's default handler.
    Q_INVOKABLE void clickLink(const QString& link);
};
