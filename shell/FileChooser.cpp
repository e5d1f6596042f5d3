#include "shell/FileChooser.h"

#include <QtGlobal>

#include <utility>

namespace {

FileChooserHandler& Handler()
{
    static FileChooserHandler handler;
    return handler;
}

void Show(const FileRequest& request, const FileChosen& done)
{
    if (Handler() && Handler()(request, done))
        return;
    qWarning("No file chooser could be shown");
    if (done)
        done({});
}

} // namespace

void SetFileChooserHandler(FileChooserHandler handler)
{
    Handler() = std::move(handler);
}

void ShowOpenFileDialog(VT_HWND owner, const char* mimeType, const char* extension, FileChosen done)
{
    Show(FileRequest { owner, mimeType, extension, {}, false }, done);
}

void ShowSaveFileDialog(VT_HWND owner, const char* mimeType, const std::string& defaultName, FileChosen done)
{
    const std::string::size_type dot = defaultName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : defaultName.substr(dot + 1);
    Show(FileRequest { owner, mimeType, extension, defaultName, true }, done);
}
