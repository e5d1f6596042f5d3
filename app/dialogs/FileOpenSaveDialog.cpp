/*
 * Carries a file request to a QML dialog and the chosen files back to its callbacks. Show moves
 * the request into the dialog, whose properties take the start file, folder and filters from it;
 * on closing, OnClose moves the request out again and Answer turns the URLs into paths. The folder
 * map outlives each dialog and links requests: Answer writes it and StartFolder reads it.
 */
#include "app/dialogs/FileOpenSaveDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/FolderUrls.h"
#include "app/dialogs/SaveNameKeeper.h"

#include <QFileInfo>

#include <map>
#include <utility>

namespace {

// The folder last used for each extension.
std::map<std::string, std::string>& RememberedFolders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}

} // namespace

CFileOpenSaveDialog::CFileOpenSaveDialog(const FileRequest& request, FileChosen one, FilesChosen many)
    : m_request(request)
    , m_one(std::move(one))
    , m_many(std::move(many))
{ }

bool CFileOpenSaveDialog::Show(CFileOpenSaveDialog request)
{
    // Read before CreateDialog, because the setup lambda moves the request into the dialog and
    // leaves this one moved-from.
    const VT_HWND owner = request.m_request.owner;
    const bool save = request.m_request.save;
    const bool multiple = request.m_request.multiple;
    CDlgQMLFileDialog* dialog
        = CreateDialog<CDlgQMLFileDialog>(owner, [&](CDlgQMLFileDialog& d) { d.request = std::move(request); });
    if (!dialog)
        return false;
    if (save) {
        emit dialog->saveFile();
        CSaveNameKeeper::Attach(dialog->window(), dialog->filename().fileName());
    } else if (multiple)
        emit dialog->openMultiFile();
    else
        emit dialog->openFile();
    return true;
}

QStringList CFileOpenSaveDialog::NameFilters() const
{
    QStringList filters;
    for (const std::string& filter : m_request.nameFilters)
        filters.push_back(QString::fromStdString(filter));
    // The extension counts only when the request brings no filters: "dvpage" alone gives
    // "*.dvpage".
    if (filters.isEmpty() && !m_request.extension.empty())
        filters.push_back(QStringLiteral("*.") + QString::fromStdString(m_request.extension));
    return filters;
}

QUrl CFileOpenSaveDialog::StartFolder() const
{
    if (!m_request.folder.empty())
        return ExistingFolderOrDocuments(m_request.folder);
    // Looked up with find, so that asking adds no entry; an unknown extension passes an empty
    // text, which leads to the documents folder.
    const auto remembered = RememberedFolders().find(m_request.extension);
    return ExistingFolderOrDocuments(remembered == RememberedFolders().end() ? std::string() : remembered->second);
}

QUrl CFileOpenSaveDialog::StartFile() const
{
    const QUrl folder = StartFolder();
    if (m_request.fileName.empty())
        return folder;
    return QUrl::fromLocalFile(folder.toLocalFile() + QLatin1Char('/') + QString::fromStdString(m_request.fileName));
}

void CFileOpenSaveDialog::Answer(const QList<QUrl>& chosen)
{
    std::vector<std::string> paths;
    for (const QUrl& url : chosen) {
        if (std::string path = LocalPathOf(url); !path.empty())
            paths.push_back(std::move(path));
    }
    // Stored before the callbacks run, so a request made from within one already starts here. A
    // cancel leaves the remembered folder as it was.
    if (!paths.empty())
        RememberedFolders()[m_request.extension]
            = QFileInfo(QString::fromStdString(paths.front())).absolutePath().toStdString();
    // The single-file callback gets just the first path, even when several were chosen.
    if (m_one)
        m_one(paths.empty() ? std::string() : paths.front());
    if (m_many)
        m_many(paths);
}

CDlgQMLFileDialog::CDlgQMLFileDialog(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlgQMLFileDialog::OnClose(int code)
{
    // The callbacks may close the window; the request answers from a copy.
    CFileOpenSaveDialog answering = std::move(request);
    // Any code but 0 answers as a cancel, whatever `urls` holds.
    answering.Answer(code == 0 ? urls : QList<QUrl>());
}

void InstallFileChooser()
{
    SetFileChooserHandler([](const FileRequest& request, FileChosen one, FilesChosen many) {
        return CFileOpenSaveDialog::Show(CFileOpenSaveDialog(request, std::move(one), std::move(many)));
    });
}
