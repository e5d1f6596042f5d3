#pragma once

#include "core/web/WebServerSliced.h"
#include "mapstore/packages/File64.h"
#include "mapstore/packages/MapPackageIndex.h"
#include "shell/ProgressDialogData.h"
#include "shell/VtHwnd.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The resumable download of a map package's files into the index's folder.
// Six workers take the files block by block (1 MiB) in index order; a block
// whose bytes on disk already have the index's sum is not fetched, and a
// fetched block is written only when its sum matches. A file that is not on
// the device whole is put together beside it under a hidden name (its
// staging file, kept across an interrupted run) from the blocks on disk and
// the blocks fetched, and renamed over it once every block has its sum: an
// installed file is never written in place, so whoever has it open reads
// it whole, as it was. The completion runs once: true only when every file
// has its size and every block its sum. On failure or cancel the other
// requests are aborted and the download ends after them; the staging files
// of the files it did not complete are removed, and the files on the device
// stay as they were. User-interface thread only.
class CMapPackageDownload : public QObject, public CProgressDialogData {
    Q_OBJECT
public:
    static constexpr int kWorkers = 6;
    static constexpr int kRetries = 3;

    CMapPackageDownload(const MapPackageIndex& index, std::function<void(bool)> completion);
    ~CMapPackageDownload() override;

    // Starts the workers; the download may finish before this returns.
    void Start();

    // Run once the download has finished and its completion has run; a
    // download without a dialog releases itself there.
    void SetWhenFinished(std::function<void()> whenFinished) { m_whenFinished = std::move(whenFinished); }

private:
    struct Worker {
        CWebServer_NB_sliced client;
        CFile64 file; // the staging file
        CFile64 installed; // the file on the device, when there is one
        int fileNumber = -1; // the file open in `file`; -1 for none
        std::int64_t blockOffset = 0;
        std::size_t blockLength = 0;
        std::uint32_t expectedSum = 0;
        bool busy = false; // a request or a retry is pending
        int retries = 0;
        std::string serverPath;
        std::vector<char> buffer;
    };

    // Hands out the next file that is not on the device whole; `buffer`
    // holds a block while the files on the device are checked.
    bool OpenNextFile(std::vector<char>& buffer);
    bool IsInstalledWhole(const MapPackageFile& file, std::vector<char>& buffer) const;
    bool NextBlock(Worker& worker);
    void RunWorker(Worker& worker);
    // Whether the worker's block is on the device: in the staging file, or
    // in the installed file and then copied into the staging file.
    bool TakeBlockOnDevice(Worker& worker);
    void Request(Worker& worker);
    void OnBlockReceived(Worker& worker, int received);
    void RetryBlock(Worker& worker);
    void BlockVerified(Worker& worker);
    // Renames the complete staging file of the file over it.
    void Install(CFile64& staged, int fileNumber);
    void Fail(const std::string& message);
    void AbortRequests();
    void FinishIfIdle();

    MapPackageIndex m_index;
    std::function<void(bool)> m_done;
    int m_currentFile = -1;
    std::uint64_t m_remaining = 0; // bytes of the current file not handed out
    std::int64_t m_nextOffset = 0;
    bool m_ok = true;
    std::function<void()> m_whenFinished;
    std::set<std::string> m_messages;
    std::vector<std::uint64_t> m_blocksLeft; // per file, blocks not yet verified
    std::set<int> m_staged; // files put together in staging files, not yet installed
    std::array<std::unique_ptr<Worker>, kWorkers> m_workers;
};

// Checks the index and the free space (asking whether to go on when it is
// short), then downloads the package with a progress dialog. done runs
// once: false for an unreadable index ("Error opening VT Package"), a "No"
// to the space question and every failure.
void DownloadMapPackage(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done);
void DownloadMapPackage_after_size_check(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done);
