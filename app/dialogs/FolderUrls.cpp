/*
 * Converts between folder or file paths kept as text and the URLs that file dialogs use, with the
 * documents folder as the fallback.
 */
#include "app/dialogs/FolderUrls.h"

#include "platform/Folders.h"

#include <QFileInfo>

QUrl ExistingFolderOrDocuments(const std::string& folder)
{
    const QString path = QString::fromStdString(folder);
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return QUrl::fromLocalFile(path);
    return QUrl::fromLocalFile(QString::fromStdString(GetDocumentsPath()));
}

std::string LocalPathOf(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
}
