/*
 * Remembers a failed load until the next save, which must then move the file aside first.
 */
#include "core/files/UnreadableFile.h"

#include "core/files/FileUtils.h"
#include "platform/FileSystem.h"

#include <QDebug>

void CUnreadableFile::AfterLoad(const std::string& path, bool loaded)
{
    m_noted = !loaded && PathExists(path);
    if (m_noted)
        qWarning("%s could not be read; it is kept as %s%s", path.c_str(), path.c_str(), kSuffix);
}

bool CUnreadableFile::BeforeSave(const std::string& path)
{
    if (m_noted && PathExists(path) && !MoveFileOrCopy(path, path + kSuffix)) {
        qWarning("%s could not be moved aside; it is not replaced", path.c_str());
        return false;
    }
    // Reached only when nothing is left to move; after a failed move the note stays, and the next
    // save tries again.
    m_noted = false;
    return true;
}
