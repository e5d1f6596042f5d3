/*
 * Runs one file download with a progress record that a dialog can show. The client's progress
 * callback fills the record, and a cancel goes back through the record to the client. The record
 * is released by the dialog's closing callback, or by the end of the download when no dialog was
 * shown.
 */
#include "core/web/WebProgressDownload.h"

#include "core/web/ActiveDownloads.h"

CWebProgressDialogData::CWebProgressDialogData(const std::string& host, const std::string& path,
    const std::string& target, bool https, int port, std::function<void(bool)> completion, std::int64_t sizeLimit)
    : m_client(host, https, port)
    , m_path(path)
    , m_target(target)
    , m_done(std::move(completion))
{
    m_client.SetProgress([this](std::int64_t received, std::int64_t totalBytes) {
        this->done = received;
        this->total = totalBytes;
        // False makes the client abort, so a cancel also takes effect at the next progress report.
        return !cancelled;
    });
    m_client.SetSizeLimit(sizeLimit);
    cancelCallback = [this] { m_client.Abort(); };
}

void CWebProgressDialogData::Start()
{
    m_client.GetToFile(m_path, m_target, [this](int result) {
        errorText = m_client.ErrorText();
        if (m_done)
            m_done(result > 0);
        finished = true;
        if (m_deleteWhenFinished)
            deleteLater();
    });
}

void GetFileProgressDlg(VT_HWND owner, const std::string& host, const std::string& path, const std::string& target,
    const std::string& title, const std::function<void(bool)>& completion, bool https, int port, std::int64_t sizeLimit)
{
    auto* download = new CWebProgressDialogData(host, path, target, https, port, completion, sizeLimit);
    download->owner = owner;
    const bool shown = ShowProgressDialog({ owner, title, download, [download, title] {
                                               RemoveActiveDownloadName(title);
                                               download->deleteLater();
                                           } });
    if (shown)
        ActiveDownloadNames().push_back(title);
    else
        download->DeleteWhenFinished();
    // Started last: a target that cannot be opened ends the download inside this call, when
    // DeleteWhenFinished must already be set.
    download->Start();
}
