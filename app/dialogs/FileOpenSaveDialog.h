#pragma once

#include "app/dialogs/VTDialog.h"
#include "shell/FileChooser.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

// One request of the file chooser: what to ask (open one file, open
// several, or save under a suggested name, of one extension) and whom to
// tell. The folder last used for each extension (the empty one included)
// is remembered for the rest of the run, and the next request of that
// extension starts there; the first, or one whose folder is gone, starts
// in the documents folder. A request that names its folder starts there.
class CFileOpenSaveDialog {
public:
    CFileOpenSaveDialog() = default;
    CFileOpenSaveDialog(const FileRequest& request, FileChosen one, FilesChosen many);

    // Shows the request in a CDlgQMLFileDialog grown from its window (the
    // main window's parent item when it gives none), which then holds the
    // request; false when it cannot be shown, the callbacks then uncalled.
    static bool Show(CFileOpenSaveDialog request);

    const std::string& Extension() const { return m_request.extension; }
    // The request's filters, else "*.<extension>", else none.
    QStringList NameFilters() const;
    // The file the chooser starts with: the suggested name in the start
    // folder; the start folder alone when opening.
    QUrl StartFile() const;
    QUrl StartFolder() const;

    // Tells the callback the chosen files; a URL that is not a local file
    // counts as none. No files (a cancel) gives an empty text or list. The
    // folder of the first file becomes the extension's remembered folder.
    void Answer(const QList<QUrl>& chosen);

private:
    FileRequest m_request;
    FileChosen m_one;
    FilesChosen m_many;
};

// The file chooser, "qrc:/DlgQMLFileDialog6.qml" (QML type
// CDlgQMLFileDialog of "com.veltrope.vt"): a window-modal FileDialog of
// QtQuick.Dialogs, with the filter "*.<extension>" and that default suffix
// when the extension is not empty. It opens on one of the signals, and is
// closed by the QML with 0 once `urls` holds the files accepted, or with 1
// when cancelled. Having no frame to collapse, it goes at once.
class CDlgQMLFileDialog : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QUrl> urls MEMBER urls NOTIFY urlsChanged)
    Q_PROPERTY(QUrl filename READ filename CONSTANT)
    Q_PROPERTY(QString extension READ extension CONSTANT)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    Q_PROPERTY(QUrl directory READ directory CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/DlgQMLFileDialog6.qml";

    explicit CDlgQMLFileDialog(QQuickItem* parent = nullptr);

    QUrl filename() const { return request.StartFile(); }
    QString extension() const { return QString::fromStdString(request.Extension()); }
    QStringList nameFilters() const { return request.NameFilters(); }
    QUrl directory() const { return request.StartFolder(); }

    CFileOpenSaveDialog request;
    QList<QUrl> urls;

signals:
    void urlsChanged();
    void saveFile();
    void openFile();
    void openMultiFile();

protected:
    void OnClose(int code) override;
};

// Installs the file chooser of shell/FileChooser.h.
void InstallFileChooser();
