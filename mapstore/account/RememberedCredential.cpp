/*
 * Stores one credential in a private file and reads it back only if that file passes strict
 * checks. Reading opens the file first, then examines and reads through the same descriptor, so
 * the file judged is the file read. Failures are logged with a reason, except a missing file,
 * which is the normal case of nothing remembered.
 */
#include "mapstore/account/RememberedCredential.h"

#include "core/files/AtomicFileWriter.h"
#include "core/files/FileUtils.h"
#include "platform/Folders.h"

#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Far more than any password.
constexpr off_t kMaxCredentialBytes = 64 * 1024;

std::string AccountFolder()
{
    return GetAppDataPath() + "/account";
}

// Why a remembered file is not used; null when it may be.
const char* Unsafe(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return "it is not a plain file";
    if (info.st_uid != geteuid())
        return "it belongs to another user";
    // The mask covers group and others: 0600 passes, 0640 leaves 040 and is turned down.
    if ((info.st_mode & 077) != 0)
        return "other users may read or write it";
    // Checked before ReadAll, which allocates the whole size at once.
    if (info.st_size > kMaxCredentialBytes)
        return "it is too large";
    return nullptr;
}

void Ignore(const char* why)
{
    qWarning("The remembered cloud credential (%s) is ignored: %s", RememberedCredentialPath().c_str(), why);
}

// Reads the open file whole.
std::optional<std::string> ReadAll(int fd, off_t size)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the read before any byte came; try again.
        if (got < 0 && errno == EINTR)
            continue;
        // An end of file here means the file shrank after it was measured; a part of a credential
        // is not returned.
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace

std::string RememberedCredentialPath()
{
    return AccountFolder() + "/credential";
}

bool RememberCredential(const std::string& credential)
{
    AtomicFileWriter writer(RememberedCredentialPath(), 0600);
    // The order matters: the folder is made private before the file is opened, and a failed step
    // skips the rest, so Commit follows only a complete write.
    const bool kept
        = CreatePrivateFolder(AccountFolder()) && writer.Open() && writer.Write(credential) && writer.Commit();
    if (!kept)
        qWarning("The cloud credential could not be kept in %s", RememberedCredentialPath().c_str());
    return kept;
}

std::optional<std::string> RememberedCredential()
{
    // Not blocking, so that a pipe in the file's place is turned down, not waited on.
    const int fd = open(RememberedCredentialPath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link.
        if (errno == ELOOP)
            Ignore("it is a symbolic link");
        else if (errno != ENOENT)
            Ignore("it cannot be opened");
        return std::nullopt;
    }
    struct stat info { };
    std::optional<std::string> credential;
    if (fstat(fd, &info) != 0)
        Ignore("it cannot be examined");
    else if (const char* why = Unsafe(info))
        Ignore(why);
    else if (!(credential = ReadAll(fd, info.st_size)))
        Ignore("it cannot be read");
    // Reached on success and on each failure above, so the descriptor does not leak.
    close(fd);
    // An empty file counts as nothing remembered.
    if (credential && credential->empty())
        return std::nullopt;
    return credential;
}

bool HasRememberedCredential()
{
    struct stat info { };
    // lstat looks at a link itself, so even one that points nowhere counts.
    return lstat(RememberedCredentialPath().c_str(), &info) == 0;
}

void ForgetRememberedCredential()
{
    // A file already gone is the wanted result and is not logged.
    if (unlink(RememberedCredentialPath().c_str()) != 0 && errno != ENOENT)
        qWarning("The remembered cloud credential could not be deleted");
}
