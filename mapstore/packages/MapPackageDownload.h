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
// fetched block is written only when its sum matches. The completion runs
// once: true only when every file has its size and every block its sum.
// On failure or cancel the other requests are aborted and the download
// ends after them; files this download created and did not complete are
// removed, files that were on the device before never are. User-interface
// thread only.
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
        CFile64 file;
        int fileNumber = -1; // the file open in `file`; -1 for none
        std::int64_t blockOffset = 0;
        std::size_t blockLength = 0;
        std::uint32_t expectedSum = 0;
        bool busy = false; // a request or a retry is pending
        int retries = 0;
        std::string serverPath;
        std::vector<char> buffer;
    };

    bool OpenNextFile();
    bool NextBlock(Worker& worker);
    void RunWorker(Worker& worker);
    void Request(Worker& worker);
    void OnBlockReceived(Worker& worker, int received);
    void RetryBlock(Worker& worker);
    void BlockVerified(int fileNumber, std::size_t length);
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
    std::set<int> m_createdFiles; // files that were not on the device before
    std::array<std::unique_ptr<Worker>, kWorkers> m_workers;
};

// Checks the index and the free space (asking whether to go on when it is
// short), then downloads the package with a progress dialog. done runs
// once: false for an unreadable index ("Error opening VT Package"), a "No"
// to the space question and every failure.
void DownloadMapPackage(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done);
void DownloadMapPackage_after_size_check(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done);
