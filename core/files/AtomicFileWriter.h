#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Writes a file through "<path>.tmp" and renames it over the old file only
// once the new one is complete and on disk, so a crash at any moment leaves
// either the old file or the new one, whole. The old file is never deleted
// first. A writer that is destroyed without a successful Commit removes the
// temporary file and leaves the old file untouched. The new file keeps the
// old file's permissions; when the path is a symbolic link, the link stays
// and the file it points to is replaced (its temporary file lies beside it).
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    // A writer of a private file: its temporary file is created anew with
    // `creationMode` (less the umask) and never takes the old file's
    // permissions, and a symbolic link at the path is replaced by the file
    // instead of followed, so the content never lands where a link points.
    AtomicFileWriter(std::string path, mode_t creationMode);
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file; false when it cannot be created.
    bool Open();

    // The same for a writer that copies `source` onto the path: the
    // temporary file gets a name that is not `source` (moving "<path>.tmp"
    // onto the path copies it), so that creating it never truncates the
    // file being copied.
    bool OpenApartFrom(const std::string& source);

    // The open temporary file, for writers that need a FILE*.
    std::FILE* File() const { return m_file; }

    bool Write(const void* data, std::size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }

    // Overwrites bytes already written at an offset of the temporary file
    // (a length field patched once its content is known), then goes on
    // writing at the end.
    bool WriteAt(std::int64_t offset, const void* data, std::size_t size);

    // Bytes written so far.
    std::int64_t Size() const { return m_size; }

    // Flushes, syncs and closes the temporary file, then renames it over the
    // target. False when any step failed; the target is then unchanged.
    bool Commit();

    const std::string& TemporaryPath() const { return m_temporaryPath; }

    // The steps of a save, in order. Tests observe them to interrupt a save
    // at each one.
    enum class Step { Opened, Written, Flushed, Synced, Closed, Renamed };
    using StepObserver = void (*)(Step);
    static void SetStepObserver(StepObserver observer);

private:
    bool OpenTemporary(std::string temporaryPath);
    void Discard();

    // The file replaced: the path, or the file its links point to once open.
    std::string m_target;
    std::string m_temporaryPath;
    std::FILE* m_file = nullptr;
    std::int64_t m_size = 0;
    bool m_failed = false;
    std::optional<mode_t> m_creationMode;
};
