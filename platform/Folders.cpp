/*
 * Resolves the program's folders from Qt's standard locations or the environment and creates them
 * on the way out. The bases are computed at first use and then kept, so the application name that
 * Qt puts into the data and cache paths must be set before the first call. Built-in files go
 * through a version check that may empty their folder, after which each is copied again when asked
 * for.
 */
#include "platform/Folders.h"

#include "platform/FileSystem.h"
#include "platform/TextLines.h"
#include "platform/Version.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

namespace {

std::string StandardLocation(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location).toStdString();
}

std::string CreatedFolder(const std::string& base, std::string_view subPath)
{
    std::string path = base;
    if (!subPath.empty()) {
        path += '/';
        path += subPath;
    }
    // The result is not looked at: the path is returned even when the folder could not be created.
    CreateDirectoryRecursive(path);
    return path;
}

const std::string& AppDataBase()
{
    static const std::string base = StandardLocation(QStandardPaths::AppLocalDataLocation);
    return base;
}

const std::string& CacheBase()
{
    static const std::string base = StandardLocation(QStandardPaths::CacheLocation);
    return base;
}

const std::string& DocumentsBase()
{
    static const std::string base = StandardLocation(QStandardPaths::DocumentsLocation) + "/Veltrope";
    return base;
}

// The version recorded in a folder's "version.txt": its first line without
// the blanks around it; empty when it cannot be read.
std::string RecordedVersion(const std::string& folder)
{
    return QByteArray::fromStdString(ReadFirstLine(folder + "/version.txt")).trimmed().toStdString();
}

void WriteVersionFile(const std::string& folder)
{
    QFile file(QString::fromStdString(folder + "/version.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(QByteArray(kProgramVersion) + '\n');
}

} // namespace

std::string GetAppDataPath(std::string_view subPath)
{
    return CreatedFolder(AppDataBase(), subPath);
}

std::string GetBuiltinDataPath()
{
    return GetAppDataPath("builtin");
}

std::string GetBuiltinPath(std::string_view name, std::string_view extension)
{
    const std::string folder = GetBuiltinDataPath();
    // A missing or unreadable version file gives an empty text, so a new folder takes this branch
    // too.
    if (RecordedVersion(folder) != kProgramVersion) {
        DeleteRecursive(folder);
        CreateDirectoryRecursive(folder);
        // Written before any file is copied, so that the next request finds a matching version and
        // adds to the folder instead of emptying it.
        WriteVersionFile(folder);
    }

    std::string fileName { name };
    fileName += '.';
    fileName += extension;
    const std::string path = folder + '/' + fileName;
    const QString target = QString::fromStdString(path);
    // An existing file is left as it is, changes included, until the version differs. A failed
    // copy still returns the path, so callers must be ready for a missing file.
    if (!QFile::exists(target) && QFile::copy(QString::fromStdString(":/" + fileName), target)) {
        // Resource files are read-only; the copy belongs to the user.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return path;
}

bool IsBuiltinPath(std::string_view path)
{
    return path.find("builtin") != std::string_view::npos;
}

std::string GetDocumentsPath(std::string_view subPath)
{
    return CreatedFolder(DocumentsBase(), subPath);
}

std::string GetCachePath(std::string_view subPath)
{
    return CreatedFolder(CacheBase(), subPath);
}

std::string GetTempDir()
{
    const char* temp = std::getenv("TEMP");
    // An empty variable counts as unset. Unlike the bases above, it is read again at each call.
    if (temp && *temp)
        return CreatedFolder(temp, {});
    return GetCachePath("temp");
}
