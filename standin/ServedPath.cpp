/*
 * Resolves a requested path and the folder roots with QFileInfo's canonicalFilePath before
 * comparing them, so that links and ".." are judged by where they lead.
 */
#include "standin/ServedPath.h"

#include <QFileInfo>

namespace ostrel::standin {

namespace {

QString RealPath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath();
}

bool IsInside(const QString& path, const QString& folder)
{
    // The added slash keeps "/maps2/a" from counting as inside "/maps".
    return !folder.isEmpty() && path.startsWith(folder + '/');
}

} // namespace

std::string ServedPath(const std::string& folder, const std::string& relativePath, const std::string& excluded)
{
    const QString path = RealPath(folder + "/" + relativePath);
    if (path.isEmpty() || !IsInside(path, RealPath(folder)))
        return {};
    if (!excluded.empty()) {
        const QString excludedPath = RealPath(excluded);
        if (path == excludedPath || IsInside(path, excludedPath))
            return {};
    }
    return path.toStdString();
}

} // namespace ostrel::standin
