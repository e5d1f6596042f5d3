#pragma once

#include "core/web/WebServer.h"
#include "shell/ProgressDialogData.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <string>

// One file download and the progress record its dialog shows: progress
// goes into the record, the dialog's Cancel aborts the download, and the
// outcome reaches the caller's completion.
class CWebProgressDialogData : public QObject, public CProgressDialogData {
    Q_OBJECT
public:
    CWebProgressDialogData(const std::string& host, const std::string& path, const std::string& target, bool https,
        int port, std::function<void(bool)> completion, std::int64_t sizeLimit = 0);

    void Start();
    // Without a dialog to close it, the record deletes itself when finished.
    void DeleteWhenFinished() { m_deleteWhenFinished = true; }

private:
    CWebServer_NB m_client;
    std::string m_path;
    std::string m_target;
    std::function<void(bool)> m_done;
    bool m_deleteWhenFinished = false;
};

// Downloads host + path to target while a progress dialog titled `title`
// shows; the title stands in ActiveDownloadNames while the dialog shows.
// done gets true on success, on the user-interface thread. A file larger
// than sizeLimit bytes (when not 0) fails.
void GetFileProgressDlg(VT_HWND owner, const std::string& host, const std::string& path, const std::string& target,
    const std::string& title, const std::function<void(bool)>& completion, bool https, int port,
    std::int64_t sizeLimit = 0);
