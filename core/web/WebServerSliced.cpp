/*
 * Carries one read over a file kept in 2 GiB slices by issuing requests one after another.
 * ReadSlices and StreamSlices differ in where the bytes go; both claim the object through
 * BeginSlices, then start RequestNextSlice, whose completion handler either ends the read or calls
 * it again. Progress lives in members between requests, so just one read can run at a time.
 */
#include "core/web/WebServerSliced.h"

void CWebServer_NB_sliced::ReadSlices(
    const std::string& remoteName, std::int64_t offset, std::int32_t length, char* dest, Completion completion)
{
    if (!BeginSlices(remoteName, offset, length, completion))
        return;
    // Set only after BeginSlices accepts, so a refused call cannot redirect the running read.
    m_destination = dest;
    m_sink = nullptr;
    RequestNextSlice();
}

void CWebServer_NB_sliced::StreamSlices(
    const std::string& remoteName, std::int64_t offset, std::int32_t length, Sink sink, Completion completion)
{
    if (!BeginSlices(remoteName, offset, length, completion))
        return;
    m_destination = nullptr;
    m_sink = std::move(sink);
    RequestNextSlice();
}

bool CWebServer_NB_sliced::BeginSlices(
    const std::string& remoteName, std::int64_t offset, std::int32_t length, Completion& completion)
{
    if (IsBusy()) {
        // The running read keeps its own state; this one is refused.
        if (completion)
            completion(-1);
        return false;
    }
    m_remoteName = remoteName;
    m_offset = offset;
    m_remaining = length;
    m_done = 0;
    m_slicesCompletion = std::move(completion);
    return true;
}

std::string CWebServer_NB_sliced::SliceName(const std::string& remoteName, std::int64_t sliceIndex)
{
    return sliceIndex == 0 ? remoteName : remoteName + "." + std::to_string(sliceIndex);
}

void CWebServer_NB_sliced::RequestNextSlice()
{
    // For offset 2147483640 and length 20, slice 0 has room for 8 bytes, so 8 are requested; the
    // next round asks slice 1 for 12 from its start.
    const std::int64_t slice = m_offset / kSliceSize;
    const auto offsetInSlice = static_cast<std::int32_t>(m_offset % kSliceSize);
    const std::int64_t roomInSlice = kSliceSize - offsetInSlice;
    const auto requested = static_cast<std::int32_t>(std::min<std::int64_t>(m_remaining, roomInSlice));

    Completion sliceDone = [this, requested](int received) {
        // A failure here reports -1 even if earlier slices already delivered bytes.
        if (received < 1 || received > requested) {
            m_sink = nullptr;
            Completion done = std::move(m_slicesCompletion);
            done(-1);
            return;
        }
        m_remaining -= received;
        m_done += received;
        if (m_remaining > 0 && received == requested) {
            if (m_destination)
                m_destination += received;
            m_offset += received;
            RequestNextSlice();
            return;
        }
        m_sink = nullptr;
        // Moved to a local first, so the member no longer holds the callback while it runs.
        Completion done = std::move(m_slicesCompletion);
        done(m_done);
    };
    const std::string name = SliceName(m_remoteName, slice);
    if (m_sink)
        StreamRange(name, offsetInSlice, requested, m_sink, std::move(sliceDone));
    else
        GetRange(name, offsetInSlice, requested, m_destination, std::move(sliceDone));
}
