#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// An append-only file of records that outlives a crash of the program. Each
// record goes to the file at once, so the system keeps it when the process
// dies; a worker thread syncs the file to the disk at most every sync
// interval after a write, so a power cut loses at most that much.
//
// A record on disk: u32 length, the bytes, u32 CRC-32 of both. Reading
// passes over a record whose sum is wrong (a bit changed on the disk, in
// its bytes or in its length) to the next offset where a whole record
// starts. A record cut short at the end (torn by a crash) is cut off by the
// first append after opening, so that later records follow the whole ones;
// nothing else is cut.
//
// Appending, clearing and closing belong to one thread; the worker only
// syncs.
class RecordJournal {
public:
    static constexpr double kSyncIntervalSeconds = 10.0;
    static constexpr std::uint32_t kMaxRecordBytes = 1 << 20;

    explicit RecordJournal(std::string path, double syncIntervalSeconds = kSyncIntervalSeconds);
    // Syncs what was written and stops the worker.
    ~RecordJournal();

    RecordJournal(const RecordJournal&) = delete;
    RecordJournal& operator=(const RecordJournal&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes one record; opens the file on first use. False when the file
    // cannot be opened or the record not written whole (a part written is
    // cut off again).
    bool Append(std::string_view record);

    // Bytes in the file once the journal has opened it (by an append), or
    // cleared it; 0 before.
    std::int64_t Size() const { return m_size; }

    // Empties the file: its records are safe elsewhere. True when there is
    // no file or it was emptied.
    bool Clear();

    // Syncs and closes the file; the next append opens it again.
    void Close();

    // Calls back every whole record of the file in order; returns how many
    // there were. A missing file has none.
    static std::size_t ReadRecords(const std::string& path, const std::function<void(std::string_view)>& record);

    // Syncs the worker has done, for tests.
    std::uint64_t SyncCount() const;

private:
    bool Open();
    void RequestSync();
    void SyncLoop();

    const std::string m_path;
    const double m_syncIntervalSeconds;
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::string m_buffer;

    // Shared with the worker.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_syncFd = -1; // the open file, for the worker to duplicate
    bool m_dirty = false;
    bool m_stop = false;
    std::uint64_t m_syncs = 0;
    std::thread m_worker;
};
