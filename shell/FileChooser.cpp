/*
 * Turns the open and save calls into a FileRequest and offers it to the installed handler. Shown
 * reports whether the handler took it; if not, the caller's callback gets an empty result before
 * the call returns, so callers must be ready for it to run that early.
 */
#include "shell/FileChooser.h"

#include <QtGlobal>

#include <utility>

namespace {

FileChooserHandler& Handler()
{
    static FileChooserHandler handler;
    return handler;
}

bool Shown(const FileRequest& request, const FileChosen& one, const FilesChosen& many)
{
    // A handler returning false must not have called either callback, or the caller would be
    // answered twice.
    if (Handler() && Handler()(request, one, many))
        return true;
    qWarning("No file chooser could be shown");
    return false;
}

void Show(const FileRequest& request, const FileChosen& done)
{
    if (!Shown(request, done, {}) && done)
        done({});
}

} // namespace

void SetFileChooserHandler(FileChooserHandler handler)
{
    Handler() = std::move(handler);
}

void ShowOpenFileDialog(VT_HWND owner, const char* mimeType, const char* extension, FileChosen done)
{
    Show(FileRequest { owner, mimeType, extension, {}, false, false }, done);
}

void ShowOpenFileDialog(const FileRequest& request, FileChosen done)
{
    Show(request, done);
}

void ShowOpenFilesDialog(VT_HWND owner, const char* mimeType, const char* extension, FilesChosen done)
{
    if (!Shown(FileRequest { owner, mimeType, extension, {}, false, true }, {}, done) && done)
        done({});
}

void ShowSaveFileDialog(VT_HWND owner, const char* mimeType, const std::string& defaultName, FileChosen done)
{
    // "a.tar.gz" gives "gz"; a name without a dot, or ending in one, gives an empty extension.
    const std::string::size_type dot = defaultName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : defaultName.substr(dot + 1);
    Show(FileRequest { owner, mimeType, extension, defaultName, true, false }, done);
}
