#pragma once

#include "core/web/WebServer.h"

// Reads a byte range of a remote file that the server keeps as slices of
// 2 GiB: slice 0 under the file's name, slice k under the name followed by
// "." and k. A range that crosses a slice boundary becomes one request per
// slice.
class CWebServer_NB_sliced : public CWebServer_NB {
    Q_OBJECT
public:
    static constexpr std::int64_t kSliceSize = std::int64_t { 1 } << 31;

    using CWebServer_NB::CWebServer_NB;

    // Reads `length` bytes at `offset` of the whole remote file into dest.
    // The completion gets the bytes read (fewer when an answer fell short)
    // or -1 when a request failed. A read while a request runs is refused:
    // its completion gets -1 at once.
    void ReadSlices(
        const std::string& remoteName, std::int64_t offset, std::int32_t length, char* dest, Completion completion);
    // The same, handing the bytes to `sink` in order as they arrive (see
    // StreamRange); the completion gets the count handed over, or -1.
    void StreamSlices(
        const std::string& remoteName, std::int64_t offset, std::int32_t length, Sink sink, Completion completion);

    static std::string SliceName(const std::string& remoteName, std::int64_t sliceIndex);

private:
    bool BeginSlices(const std::string& remoteName, std::int64_t offset, std::int32_t length, Completion& completion);
    void RequestNextSlice();

    std::string m_remoteName;
    std::int64_t m_offset = 0;
    std::int32_t m_remaining = 0;
    std::int32_t m_done = 0;
    char* m_destination = nullptr; // none while streaming to m_sink
    Sink m_sink;
    Completion m_slicesCompletion;
};
