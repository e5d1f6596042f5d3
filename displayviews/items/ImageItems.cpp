/*
 * Puts pictures on a page: a shared base asks the window factory for an image window and hands it
 * a URL and a fill flag. The background item adds stored settings, menu entries and the copying of
 * a chosen file. A menu choice changes the settings first, then the window if there is one, and
 * finally marks the page modified. The settings hold a path; it becomes a URL only on its way to
 * the window.
 */
#include "displayviews/items/ImageItems.h"

#include "core/files/FileUtils.h"
#include "core/serialization/SerializableChunk.h"
#include "displayviews/DisplayWindowFactory.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/ActionSheetMenu.h"
#include "shell/FileChooser.h"
#include "shell/StatusText.h"

#include <QString>
#include <QUrl>

namespace {

// A folder does not count, so a path naming one is treated like a missing picture.
bool IsFile(const std::string& path)
{
    return !path.empty() && PathExists(path) && !IsDirectory(path);
}

std::string LocalFileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// The stored picture's URL; empty (the texture) when its file has gone.
std::string StoredPictureUrl(const std::string& path)
{
    return IsFile(path) ? LocalFileUrl(path) : std::string();
}

} // namespace

CDVStaticImageBase::CDVStaticImageBase(
    CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const std::string& url, bool fill)
    : CItem(settings, false)
{
    edge = true;
    // Without a factory or a page window the item still exists, but ImageWindow() stays null, so
    // callers must test it.
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow) {
        m_imageWindow = factory->CreateImageWindow(*this, *pageWindow);
        SetWindow(m_imageWindow);
    }
    if (m_imageWindow) {
        m_imageWindow->SetImageSource(url);
        m_imageWindow->SetFill(fill);
    }
}

bool CDVBackgroundImage::CSettings::Serialize(IOStream& stream)
{
    if (!CItemSettings::Serialize(stream))
        return false;
    Chunk chunk(stream);
    // The flag travels as one byte after the path, seeded from the current value and read back
    // once the transfer has succeeded. The order of the fields is the stored format.
    std::uint8_t fillByte = fill ? 1 : 0;
    if (!chunk.TransferRelativePath(imageFile) || !chunk.Transfer(fillByte))
        return false;
    fill = fillByte != 0;
    return true;
}

CDisplayView::CItem* CDVBackgroundImage::CSettings::CreateItem(CDisplayView::IWindow* pageWindow)
{
    return new CDVBackgroundImage(*this, pageWindow);
}

// The base is built before m_settings is bound, so its arguments come from the parameter. The
// settings must outlive the item, which keeps only a reference.
CDVBackgroundImage::CDVBackgroundImage(CSettings& settings, CDisplayView::IWindow* pageWindow)
    : CDVStaticImageBase(settings, pageWindow, StoredPictureUrl(settings.imageFile), settings.fill)
    , m_settings(settings)
{ }

std::string CDVBackgroundImage::CopyPath()
{
    return GetDocumentsPath() + kCopyName;
}

void CDVBackgroundImage::addEditMenus(CActionSheetMenu& menu, VT_HWND window)
{
    // The menu and the file chooser may answer after the item has gone, so their callbacks hold a
    // watched pointer and do nothing once it gives null.
    const WatchedPointer<CDVBackgroundImage> self(this, Life());
    menu.AddFunc("Change Image", [self, window] {
        ShowOpenFileDialog(window, "image/*", "", [self](const std::string& path) {
            if (CDVBackgroundImage* item = self.get())
                item->ChangeImage(path);
        });
    });
    const auto scaleEntry = [&](const char* text, bool fill) {
        menu.AddFunc(text, m_settings.fill == fill ? Appearance::kCurrent : Appearance::kPlain, [self, fill] {
            if (CDVBackgroundImage* item = self.get())
                item->SetFill(fill);
        });
    };
    scaleEntry("Scale:To fill", true);
    scaleEntry("Scale:To fit", false);
}

void CDVBackgroundImage::ChangeImage(const std::string& chosenPath)
{
    if (chosenPath.empty())
        return;
    // Stays empty when the chosen path is no file, which clears both the setting and the window's
    // source below.
    std::string picture;
    if (IsFile(chosenPath)) {
        picture = CopyPath();
        if (!CopyFileBytes(chosenPath, picture)) {
            SetStatusText(kCopyFailed);
            return;
        }
    }
    m_settings.imageFile = picture;
    if (IImageWindow* window = ImageWindow())
        window->SetImageSource(picture.empty() ? std::string() : LocalFileUrl(picture));
    MarkPageModified();
}

void CDVBackgroundImage::SetFill(bool fill)
{
    // Kept even without a window, since the next item made from these settings starts with it.
    m_settings.fill = fill;
    if (IImageWindow* window = ImageWindow())
        window->SetFill(fill);
    MarkPageModified();
}

// The logo is a Qt resource, not a file on disk, so its URL goes to the base without the file
// test.
CItemLogo::CItemLogo(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CDVStaticImageBase(settings, pageWindow, kLogoUrl, false)
{ }
