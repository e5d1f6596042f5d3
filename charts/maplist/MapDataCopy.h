#pragma once

#include "shell/ProgressDialogData.h"
#include "shell/VtHwnd.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QThread_created;

// The copy of map data (charts, chunk files, packages, place files and the
// files of chunk and redirect folders) from one folder tree into another,
// on a low-priority thread of its own while the progress dialog shows it.
// The progress record's counters are bytes; the worker writes the error
// text before it sets `finished`.
class CMapDataCopy : public QObject, public CProgressDialogData {
    Q_OBJECT
public:
    static constexpr std::size_t kBlockSize = 1 << 20;

    using Done = std::function<void(bool copied)>;

    // Starts the copy; done runs once, on the user-interface thread, with
    // true when every file was copied. Refused (done false at once) for an
    // empty source or destination, or a destination equal to or inside the
    // source, which would copy without end.
    static void Start(VT_HWND window, const std::string& source, const std::string& destination, Done completion);

private:
    CMapDataCopy(const std::string& source, const std::string& destination, Done completion);
    ~CMapDataCopy() override;

    void Run();
    // Sizes of the files the copy takes under the folder.
    std::int64_t Scan(const std::string& folder);
    void CopyDirectoryTree(const std::string& source, const std::string& destination);
    void CopyFile(const std::string& source, const std::string& destination);
    bool VisitOnce(const std::string& folder);
    bool Skipped(const std::string& folder, const std::string& name) const;
    bool Stopped() const { return m_stop || cancelled; }
    void Fail(const std::string& text);
    void Complete();

    std::string m_source;
    std::string m_destination;
    std::string m_dataFolder; // its terrain cache holds no map data
    Done m_done;
    std::atomic<bool> m_stop { false }; // a write failed
    std::atomic<bool> m_failed { false }; // something was not copied
    std::set<std::uint64_t> m_visited; // worker only
    std::vector<char> m_buffer;
    std::unique_ptr<QThread_created> m_worker;
};

// Copies the map data of the source folder into a folder the user chooses.
void BackupQcts(VT_HWND window, const std::string& sourceFolder, std::function<void(bool)> done);
// Copies the map data of a folder the user chooses into the destination.
void CopyQctDirectoryIntoApp(VT_HWND window, const std::string& destinationFolder, std::function<void(bool)> done);
// Copies the map data of one folder tree into another.
void CopyQctDirectory(
    VT_HWND window, const std::string& source, const std::string& destination, std::function<void(bool)> done);
