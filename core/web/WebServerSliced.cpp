#include "core/web/WebServerSliced.h"

void CWebServer_NB_sliced::ReadSlices(
    const std::string& remoteName, std::int64_t offset, std::int32_t length, char* dest, Completion completion)
{
    if (IsBusy()) {
        // The running read keeps its own state; this one is refused.
        if (completion)
            completion(-1);
        return;
    }
    m_remoteName = remoteName;
    m_offset = offset;
    m_remaining = length;
    m_done = 0;
    m_destination = dest;
    m_slicesCompletion = std::move(completion);
    RequestNextSlice();
}

std::string CWebServer_NB_sliced::SliceName(const std::string& remoteName, std::int64_t sliceIndex)
{
    return sliceIndex == 0 ? remoteName : remoteName + "." + std::to_string(sliceIndex);
}

void CWebServer_NB_sliced::RequestNextSlice()
{
    const std::int64_t slice = m_offset / kSliceSize;
    const auto offsetInSlice = static_cast<std::int32_t>(m_offset % kSliceSize);
    const std::int64_t roomInSlice = kSliceSize - offsetInSlice;
    const auto requested = static_cast<std::int32_t>(std::min<std::int64_t>(m_remaining, roomInSlice));

    GetRange(SliceName(m_remoteName, slice), offsetInSlice, requested, m_destination, [this, requested](int received) {
        if (received < 1 || received > requested) {
            Completion done = std::move(m_slicesCompletion);
            done(-1);
            return;
        }
        m_remaining -= received;
        m_done += received;
        if (m_remaining > 0 && received == requested) {
            m_destination += received;
            m_offset += received;
            RequestNextSlice();
            return;
        }
        Completion done = std::move(m_slicesCompletion);
        done(m_done);
    });
}
