/*
 * Shares one queue of blocks, kept in m_currentFile, m_remaining and m_nextOffset, among several
 * workers that each have at most one request under way. RunWorker takes blocks in a loop while the
 * device can supply them and leaves the loop when one must be fetched; the answer or a retry timer
 * enters it again. Each verified block counts down its file in m_blocksLeft, and the worker that
 * reaches zero installs the file. A failure or cancel only stops the handing out, so every worker
 * still runs down to FinishIfIdle, where the last one ends the download.
 */
#include "mapstore/packages/MapPackageDownload.h"

#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/web/ActiveDownloads.h"
#include "core/web/Endpoints.h"
#include "mapstore/packages/StorageSpace.h"
#include "platform/FileSystem.h"
#include "platform/KeepAwake.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenChartsHooks.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRetryDelayMs = 1000;

// Where a file is put together: beside it, hidden from the map list and the
// copy of the map folder.
std::string StagingPath(const std::string& local)
{
    // For "a.dat" the name is ".a.dat.download". Staying in the same folder keeps the later rename
    // within one file system, where it needs no copying.
    return GetFolder(local) + "/." + GetFileName(local) + ".download";
}

void ShowErrorText(VT_HWND owner, const std::string& errorText)
{
    if (!errorText.empty())
        MessageBoxInfoStr(owner, "Error", errorText);
}

} // namespace

CMapPackageDownload::CMapPackageDownload(const MapPackageIndex& index, std::function<void(bool)> completion)
    : m_index(index)
    , m_done(std::move(completion))
{
    total = static_cast<std::int64_t>(m_index.totalSize);
    for (const MapPackageFile& file : m_index.files)
        m_blocksLeft.push_back(PackageBlockCount(file.size));
    WebEndpoint server;
    const bool validServer = ParseEndpointText("http://" + m_index.serverHost, server);
    for (auto& worker : m_workers) {
        worker = std::make_unique<Worker>();
        if (validServer)
            worker->client.SetServer(server.host, server.https, server.port);
    }
    // The workers must all exist by now, because Fail goes through them to abort. With m_ok false
    // NextBlock hands out nothing, so Start still ends the download the usual way and the
    // completion gets false.
    if (!validServer)
        Fail("The package names no valid server: " + m_index.serverHost);
    cancelCallback = [this] { AbortRequests(); };
}

CMapPackageDownload::~CMapPackageDownload() = default;

void CMapPackageDownload::Start()
{
    closeAllMapsPendingDownload();
    for (auto& worker : m_workers) {
        // When the first worker finds every block on the device, it ends the whole download inside
        // RunWorker, and the others must not start.
        if (finished)
            break;
        RunWorker(*worker);
    }
}

void CMapPackageDownload::Fail(const std::string& message)
{
    // The set keeps one copy of a message that several workers report. Only the first failure
    // aborts the requests.
    m_messages.insert(message);
    if (m_ok) {
        m_ok = false;
        AbortRequests();
    }
}

void CMapPackageDownload::AbortRequests()
{
    for (auto& worker : m_workers)
        worker->client.Abort();
}

bool CMapPackageDownload::OpenNextFile(std::vector<char>& buffer)
{
    // The counter starts at -1 and stops on the last file, which FinishIfIdle uses to tell that
    // the list was gone through.
    while (m_currentFile + 1 < static_cast<int>(m_index.files.size())) {
        ++m_currentFile;
        const MapPackageFile& file = m_index.files[static_cast<std::size_t>(m_currentFile)];
        const std::string local = m_index.LocalPath(file);
        if (!CreateDirectoryRecursive(GetFolder(local))) {
            Fail("Failed to create the folder of " + local);
            return false;
        }
        if (IsDirectory(local)) {
            Fail("Failed to open local file: " + local + " is a folder");
            return false;
        }
        // A whole file counts as progress at once and gets no staging file. Setting its blocks to
        // 0 lets the final check pass for it.
        if (IsInstalledWhole(file, buffer)) {
            done += static_cast<std::int64_t>(file.size);
            m_blocksLeft[static_cast<std::size_t>(m_currentFile)] = 0;
            continue;
        }
        m_staged.insert(m_currentFile);
        if (file.size > 0) {
            m_remaining = file.size;
            m_nextOffset = 0;
            return true;
        }
        // An empty file has no block whose verification could install it, so it is created and
        // installed here, and the loop goes on to the next file.
        CFile64 empty;
        if (!empty.Open(StagingPath(local), CFile64::kWrite)) {
            Fail("Failed to open local file: " + empty.GetErrorText());
            return false;
        }
        Install(empty, m_currentFile);
    }
    return false;
}

bool CMapPackageDownload::IsInstalledWhole(const MapPackageFile& file, std::vector<char>& buffer) const
{
    const std::string local = m_index.LocalPath(file);
    CFile64 installed;
    // The size is compared first, which spares reading a file that cannot match.
    if (!PathExists(local) || GetFileSize(local) != file.size || !installed.Open(local, CFile64::kRead))
        return false;
    for (std::size_t block = 0; block < file.blockSums.size(); ++block) {
        const std::uint64_t offset = block * kPackageBlockSize;
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(file.size - offset, kPackageBlockSize));
        if (installed.ReadBlockSum(static_cast<std::int64_t>(offset), length, buffer.data()) != file.blockSums[block])
            return false;
    }
    return true;
}

bool CMapPackageDownload::NextBlock(Worker& worker)
{
    if (!m_ok || cancelled || finished)
        return false;
    // Zero means the current file is handed out, not that it is finished: other workers may still
    // be fetching its blocks. That is why each worker keeps its own handles and file number.
    if (m_remaining == 0 && !OpenNextFile(worker.buffer))
        return false;
    const MapPackageFile& file = m_index.files[static_cast<std::size_t>(m_currentFile)];
    if (worker.fileNumber != m_currentFile) {
        worker.file.Close();
        worker.installed.Close();
        worker.fileNumber = -1;
        const std::string local = m_index.LocalPath(file);
        // This mode keeps the blocks an interrupted run left in the staging file, so that they can
        // be checked and reused.
        if (!worker.file.Open(StagingPath(local), CFile64::kReadWrite)) {
            Fail("Failed to open local file: " + worker.file.GetErrorText());
            return false;
        }
        worker.installed.Open(local, CFile64::kRead); // none when it is not there
        worker.fileNumber = m_currentFile;
        worker.serverPath = m_index.ServerFolder() + file.path;
    }
    // With 1 MiB blocks, a file of 2.5 MiB gives offsets 0, 1 and 2 MiB. The last uses sum number
    // 2 and is 0.5 MiB long.
    worker.expectedSum = file.blockSums[static_cast<std::size_t>(m_nextOffset / kPackageBlockSize)];
    worker.blockLength = static_cast<std::size_t>(std::min<std::uint64_t>(m_remaining, kPackageBlockSize));
    worker.blockOffset = m_nextOffset;
    worker.retries = 0;
    m_remaining -= worker.blockLength;
    m_nextOffset += static_cast<std::int64_t>(worker.blockLength);
    return true;
}

void CMapPackageDownload::RunWorker(Worker& worker)
{
    // The buffer must have its full size before NextBlock, which also uses it to check installed
    // files.
    if (worker.buffer.empty())
        worker.buffer.resize(kPackageBlockSize);
    while (NextBlock(worker)) {
        if (!TakeBlockOnDevice(worker)) {
            Request(worker);
            return;
        }
    }
    // Reached when NextBlock has nothing more to give, because the queue is empty or the download
    // has stopped.
    worker.file.Close();
    worker.installed.Close();
    worker.fileNumber = -1;
    FinishIfIdle();
}

bool CMapPackageDownload::TakeBlockOnDevice(Worker& worker)
{
    // A block that cannot be read whole gives -1, which equals no unsigned 32-bit sum, so a new or
    // short staging file simply counts as not having it.
    if (worker.file.ReadBlockSum(worker.blockOffset, worker.blockLength, worker.buffer.data()) == worker.expectedSum) {
        BlockVerified(worker);
        return true;
    }
    if (!worker.installed.IsOpen()
        || worker.installed.ReadBlockSum(worker.blockOffset, worker.blockLength, worker.buffer.data())
            != worker.expectedSum)
        return false;
    if (worker.file.WriteAt(worker.blockOffset, worker.buffer.data(), worker.blockLength))
        BlockVerified(worker);
    else
        Fail("Local file write error: " + worker.file.GetErrorText());
    // True after a write error as well: fetching the block would not help, and Fail has already
    // stopped the queue.
    return true;
}

void CMapPackageDownload::Request(Worker& worker)
{
    // Set before the call, so that an answer arriving inside it clears the mark last.
    worker.busy = true;
    worker.client.ReadSlices(worker.serverPath, worker.blockOffset, static_cast<std::int32_t>(worker.blockLength),
        worker.buffer.data(), [this, &worker](int received) { OnBlockReceived(worker, received); });
}

void CMapPackageDownload::OnBlockReceived(Worker& worker, int received)
{
    worker.busy = false;
    const bool whole = received >= 0 && static_cast<std::size_t>(received) == worker.blockLength;
    // The sum is checked before writing, so damaged data never reaches the staging file.
    if (whole && PackageBlockSum(worker.buffer.data(), worker.blockLength) == worker.expectedSum) {
        if (worker.file.WriteAt(worker.blockOffset, worker.buffer.data(), worker.blockLength))
            BlockVerified(worker);
        else
            Fail("Local file write error: " + worker.file.GetErrorText());
        RunWorker(worker);
        return;
    }
    if (whole)
        m_messages.insert("The server sent damaged data for " + worker.serverPath);
    else if (!worker.client.ErrorText().empty())
        m_messages.insert(worker.client.ErrorText());
    else if (received >= 0)
        m_messages.insert("The server sent too little data for " + worker.serverPath);
    // With kRetries at 3 a block is requested up to four times: the first attempt, then again
    // while the count is 0, 1 and 2. NextBlock sets the count back for the next block.
    if (m_ok && !cancelled && worker.retries < kRetries) {
        ++worker.retries;
        // The worker stays busy through the delay; otherwise another one running out of blocks
        // could end the download while this block is still due. Passing `this` to the timer drops
        // the retry if the download is deleted first.
        worker.busy = true;
        QTimer::singleShot(kRetryDelayMs, this, [this, &worker] { RetryBlock(worker); });
        return;
    }
    // The reason is already among the messages, so this only stops the others. RunWorker below
    // then gets no block and winds this worker down.
    if (m_ok && !cancelled) {
        m_ok = false;
        AbortRequests();
    }
    RunWorker(worker);
}

void CMapPackageDownload::RetryBlock(Worker& worker)
{
    worker.busy = false;
    // The download may have been stopped during the delay; then nothing is requested and RunWorker
    // lets the worker go idle.
    if (m_ok && !cancelled && !TakeBlockOnDevice(worker)) {
        Request(worker);
        return;
    }
    RunWorker(worker);
}

void CMapPackageDownload::BlockVerified(Worker& worker)
{
    done += static_cast<std::int64_t>(worker.blockLength);
    std::uint64_t& left = m_blocksLeft[static_cast<std::size_t>(worker.fileNumber)];
    // Blocks of one file finish in any order and in different workers, so the count decides, not
    // the offset. Any worker's handle will do, as all of them have the same staging file open.
    if (--left == 0)
        Install(worker.file, worker.fileNumber);
}

void CMapPackageDownload::Install(CFile64& staged, int fileNumber)
{
    const MapPackageFile& file = m_index.files[static_cast<std::size_t>(fileNumber)];
    const std::string local = m_index.LocalPath(file);
    // A staging file left longer by an earlier run keeps only the package's bytes.
    if (!staged.Finish(file.size)) {
        Fail("Local file write error: " + staged.GetErrorText());
        return;
    }
    if (std::rename(StagingPath(local).c_str(), local.c_str()) != 0) {
        Fail("Local file write error: cannot put " + local + " in place: " + std::strerror(errno));
        return;
    }
    // Only after the rename; a file that failed above stays in the set, and its staging file is
    // removed at the end.
    m_staged.erase(fileNumber);
}

void CMapPackageDownload::FinishIfIdle()
{
    // Workers go idle one after another, and each calls this; the end must run only once.
    if (finished)
        return;
    for (const auto& worker : m_workers) {
        if (worker->busy)
            return;
    }
    // The block counts alone are not enough, because an empty file has none to count down. The
    // file counter shows that the list was also gone through to its end.
    const bool complete = std::all_of(m_blocksLeft.begin(), m_blocksLeft.end(), [](std::uint64_t left) {
        return left == 0;
    }) && m_currentFile + 1 >= static_cast<int>(m_index.files.size());
    const bool success = m_ok && !cancelled && complete;
    if (!success) {
        for (const int number : m_staged)
            std::remove(StagingPath(m_index.LocalPath(m_index.files[static_cast<std::size_t>(number)])).c_str());
    }
    // The set gives the messages in alphabetical order, not in the order they happened.
    for (const std::string& message : m_messages)
        errorText += message + "\n";
    reopenAllMapsAfterDownload();
    finished = true;
    // Moved out so that it cannot run again. The charts are reopened and `finished` is set before
    // the caller hears of the result, and m_whenFinished comes last because it may give up this
    // object.
    const std::function<void(bool)> completion = std::move(m_done);
    if (completion)
        completion(success);
    if (m_whenFinished)
        m_whenFinished();
}

void DownloadMapPackage_after_size_check(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done)
{
    MapPackageIndex index;
    if (!index.Read(indexPath)) {
        MessageBoxInfoStr(owner, "Error opening VT Package", indexPath);
        done(false);
        return;
    }
    // The download has no parent and is released in one of three ways: here when Start already
    // finished it, when its dialog closes, or through SetWhenFinished when no dialog could be
    // shown.
    auto* download = new CMapPackageDownload(index, std::move(done));
    download->owner = owner;
    download->Start();
    if (download->finished) {
        ShowErrorText(owner, download->errorText);
        delete download;
        return;
    }
    const std::string title = "Downloading " + index.title;
    // The closing callback holds its own copy of the title, the same text that is listed below, so
    // it removes the right entry.
    const bool shown = ShowProgressDialog({ owner, title, download, [download, title] {
                                               RemoveActiveDownloadName(title);
                                               UpdateKeepAwake();
                                               download->deleteLater();
                                           } });
    if (shown) {
        ActiveDownloadNames().push_back(title);
        UpdateKeepAwake();
        return;
    }
    // Without a dialog the download still goes on. deleteLater is needed because FinishIfIdle is
    // still running on the object when this is called.
    download->SetWhenFinished([download, owner] {
        ShowErrorText(owner, download->errorText);
        download->deleteLater();
    });
}

void DownloadMapPackage(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done)
{
    // A negative result means the index cannot be read; otherwise it is the number of bytes to
    // compare with the free space.
    const std::int64_t needed = MapPackage::ReadIndex(indexPath);
    if (needed < 0) {
        MessageBoxInfoStr(owner, "Error opening VT Package", indexPath);
        done(false);
        return;
    }
    const std::int64_t free = GetFreeDiskSpace(indexPath);
    if (IsSpaceShort(needed, free)) {
        // The answers hold copies of the path and the completion, so they do not depend on this
        // call's arguments still existing.
        AskToContinueWithoutSpace(
            owner, "The package \"" + GetMapPackageTitle(indexPath) + "\"", needed, free,
            [owner, indexPath, done] { DownloadMapPackage_after_size_check(owner, indexPath, done); },
            [done] { done(false); });
        return;
    }
    DownloadMapPackage_after_size_check(owner, indexPath, std::move(done));
}
