/*
 * Copies map data files from one folder tree into another on a worker thread while the
 * user-interface thread shows progress. Start refuses unusable folder pairs and gives a heap
 * object its own thread; Run sums the file sizes, creates the destination and walks the tree;
 * Complete joins the thread, reports the outcome and lets the object go. The sizing walk and the
 * copying walk apply the same name filters, so the total stands for the bytes to be copied. The
 * threads meet in the progress record: the worker sets finished last, and cancelled or m_stop ends
 * the copying walk.
 */
#include "charts/maplist/MapDataCopy.h"

#include "core/files/AtomicFileWriter.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/geo/ElevationData.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "core/threads/WorkerThread.h"
#include "platform/Folders.h"
#include "shell/FolderChooser.h"
#include "shell/MessageBoxes.h"

#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdio>

namespace {

const char* const kCopyTitle = "Copying map data...";
const char* const kFat32Hint = "\nThe file is too large for the FAT32 file system. We recommend using only maps "
                               "downloaded from the Tolvane using the latest version of the app.";
// 4294967295 bytes, the most a FAT32 file can hold; a file of exactly 4 GiB is one byte over.
constexpr std::uint64_t kLargestFat32File = 0xFFFFFFFFull;
constexpr int kPollMs = 100;

bool IsMapDataFile(const std::string& name)
{
    for (const char* extension : { "vtc", "vtq", "vtpkg", "vc3" }) {
        if (HasExtension(name, extension))
            return true;
    }
    return false;
}

// Inside a chunk folder or a redirect folder every file is map data.
bool TakesEveryFile(const std::string& folder)
{
    return EndsWithNoCase(GetFileName(folder), ".vc3") || EndsWithNoCase(folder, "/redir");
}

// The path with its links resolved; for a path that does not exist yet,
// that of its nearest existing ancestor followed by the rest.
std::string ResolvedPath(const std::string& path)
{
    std::string existing = path;
    std::string rest;
    // Moves missing parts from the end of existing to the front of rest. With only "/a" on disk,
    // "/a/b/c" leaves "/a" to resolve and "/b/c" to append.
    while (!existing.empty() && !PathExists(existing)) {
        const std::size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos)
            return path;
        rest = existing.substr(slash) + rest;
        existing.erase(slash);
    }
    const QString canonical = QFileInfo(QString::fromStdString(existing.empty() ? "/" : existing)).canonicalFilePath();
    std::string resolved = canonical.toStdString() + rest;
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    return resolved;
}

bool IsSameOrInside(const std::string& path, const std::string& folder)
{
    // The added slash keeps "/maps2" from counting as inside "/maps"; the root already ends with
    // one.
    return path == folder || StartsWith(path, folder == "/" ? folder : folder + "/");
}

} // namespace

CMapDataCopy::CMapDataCopy(const std::string& source, const std::string& destination, Done completion)
    : m_source(source)
    , m_destination(destination)
    , m_dataFolder(GetAppDataPath())
    , m_done(std::move(completion))
    , m_buffer(kBlockSize)
{ }

CMapDataCopy::~CMapDataCopy() = default;

void CMapDataCopy::Start(VT_HWND window, const std::string& source, const std::string& destination, Done completion)
{
    if (source.empty() || destination.empty()) {
        completion(false);
        return;
    }
    // Both paths are resolved first, so that a link or a ".." cannot hide a destination that lies
    // inside the source.
    if (IsSameOrInside(ResolvedPath(destination), ResolvedPath(source))) {
        MessageBoxInfoStr(window, "Error",
            FormatString("The map data of \"%s\" cannot be copied into \"%s\", which lies inside it.", source.c_str(),
                destination.c_str()));
        completion(false);
        return;
    }
    // The object owns itself from here on: Complete ends its life with deleteLater, so nothing
    // else may delete it.
    auto* copy = new CMapDataCopy(source, destination, std::move(completion));
    copy->owner = window;
    copy->m_worker = std::make_unique<QThread_created>([copy] { copy->Run(); });
    const bool shown = ShowProgressDialog({ window, kCopyTitle, copy, [copy] { copy->Complete(); } });
    if (!shown) {
        // Polled as the dialog would: the worker posts nothing to this thread.
        auto* poll = new QTimer(copy);
        connect(poll, &QTimer::timeout, copy, [copy, poll] {
            if (!copy->finished)
                return;
            // Stopped before Complete, which must run once: if the completion runs an event loop,
            // another tick would call it again.
            poll->stop();
            copy->Complete();
        });
        poll->start(kPollMs);
    }
    copy->m_worker->start(QThread::LowPriority);
}

void CMapDataCopy::Run()
{
    total = Scan(m_source);
    // The sizing walk has marked every folder it entered. Without this reset the copying walk
    // would take the source itself as visited and copy nothing.
    m_visited.clear();
    if (CreateDirectoryRecursive(m_destination))
        CopyDirectoryTree(m_source, m_destination);
    else
        Fail(FormatString("Create Directory failed. errno=%d", errno));
    // Must stay last: the other thread takes it as leave to read the error text and finish the
    // job.
    finished = true;
}

void CMapDataCopy::Complete()
{
    // The flag is set shortly before the thread function returns, so the join makes sure Run has
    // left the object before it is given up.
    m_worker->Join();
    const bool copied = !m_failed && !m_stop && !cancelled;
    // Moved to a local, so the call below does not depend on the object, whose deletion is already
    // scheduled.
    const Done completion = std::move(m_done);
    deleteLater();
    if (completion)
        completion(copied);
}

void CMapDataCopy::Fail(const std::string& text)
{
    // Only records the failure, one line of text for each; the walk goes on unless the caller also
    // sets m_stop.
    m_failed = true;
    if (!errorText.empty())
        errorText += "\n";
    errorText += text;
}

bool CMapDataCopy::VisitOnce(const std::string& folder)
{
    // Goes by file identity, not by path, so links that form a loop end the recursion. A folder
    // reachable by two paths is taken under the first one only.
    return m_visited.insert(GetFileIdentity(folder)).second;
}

bool CMapDataCopy::Skipped(const std::string& folder, const std::string& name) const
{
    // The leading dot covers ".", ".." and hidden names. The cache folder is left out only
    // directly under the data folder; the same name elsewhere is copied.
    return name.empty() || name.front() == '.' || (folder == m_dataFolder && name == MZElevationData::kCacheFolderName);
}

std::int64_t CMapDataCopy::Scan(const std::string& folder)
{
    if (!VisitOnce(folder))
        return 0;
    std::vector<std::string> names;
    // A folder that cannot be listed adds nothing here; the copying walk reports it.
    ListDirectory(folder, names);
    const bool everyFile = TakesEveryFile(folder);
    std::int64_t bytes = 0;
    for (const std::string& name : names) {
        if (Skipped(folder, name))
            continue;
        const std::string path = folder + "/" + name;
        if (IsDirectory(path))
            bytes += Scan(path);
        else if (everyFile || IsMapDataFile(name))
            bytes += static_cast<std::int64_t>(GetFileSize(path));
    }
    return bytes;
}

void CMapDataCopy::CopyDirectoryTree(const std::string& source, const std::string& destination)
{
    if (!VisitOnce(source))
        return;
    std::vector<std::string> names;
    if (!ListDirectory(source, names)) {
        // Gives up this folder only; its siblings are still copied.
        Fail(FormatString("Cannot read the folder \"%s\". errno=%d", source.c_str(), errno));
        return;
    }
    const bool everyFile = TakesEveryFile(source);
    for (const std::string& name : names) {
        if (Skipped(source, name))
            continue;
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        if (IsDirectory(from)) {
            if (CreateDirectoryRecursive(to))
                CopyDirectoryTree(from, to);
            else
                Fail(FormatString("Create Directory failed. errno=%d", errno));
        } else if (everyFile || IsMapDataFile(name)) {
            CopyFile(from, to);
        }
        // Tested after each entry, so a stop deep in the tree unwinds every level without starting
        // another file.
        if (Stopped())
            return;
    }
}

void CMapDataCopy::CopyFile(const std::string& source, const std::string& destination)
{
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        Fail(FormatString("Open \"%s\" failed. errno=%d", source.c_str(), errno));
        return;
    }
    const std::uint64_t size = GetFileSize(source);
    // Written through "<name>.tmp": a failed or cancelled copy leaves the
    // older destination file as it was.
    AtomicFileWriter out(destination);
    if (!out.Open()) {
        Fail(FormatString("Open \"%s\" failed. errno=%d", destination.c_str(), errno));
        std::fclose(in);
        return;
    }
    // Becomes true only at a clean end of file. A cancel or an error leaves it false, and Commit
    // is not reached.
    bool whole = false;
    while (!Stopped()) {
        const std::size_t count = std::fread(m_buffer.data(), 1, m_buffer.size(), in);
        // fread returns 0 both at the end and on an error; ferror tells them apart.
        if (count == 0) {
            if (std::ferror(in))
                Fail(FormatString("Read from \"%s\" failed. errno=%d", source.c_str(), errno));
            else
                whole = true;
            break;
        }
        if (!out.Write(m_buffer.data(), count)) {
            std::string text = FormatString("Write to \"%s\" failed. errno=%d", destination.c_str(), errno);
            if (size > kLargestFat32File)
                text += kFat32Hint;
            Fail(text);
            // A failed write ends the whole copy, whereas a source file that cannot be opened or
            // read costs only that file.
            m_stop = true;
            break;
        }
        // Progress moves by at most one buffer of 1048576 bytes at a time.
        done += static_cast<std::int64_t>(count);
    }
    std::fclose(in);
    if (whole && !out.Commit()) {
        Fail(FormatString("Write to \"%s\" failed. errno=%d", destination.c_str(), errno));
        m_stop = true;
    }
}

void CopyQctDirectory(
    VT_HWND window, const std::string& source, const std::string& destination, std::function<void(bool)> done)
{
    CMapDataCopy::Start(window, source, destination, std::move(done));
}

void BackupQcts(VT_HWND window, const std::string& sourceFolder, std::function<void(bool)> done)
{
    // An empty choice needs no test here: Start answers it with done(false).
    chooseFolder(window, {}, [window, sourceFolder, done](const std::string& chosen) {
        CopyQctDirectory(window, sourceFolder, chosen, done);
    });
}

void CopyQctDirectoryIntoApp(VT_HWND window, const std::string& destinationFolder, std::function<void(bool)> done)
{
    chooseFolder(window, {}, [window, destinationFolder, done](const std::string& chosen) {
        CopyQctDirectory(window, chosen, destinationFolder, done);
    });
}
