#pragma once

#include "displayviews/DisplayItem.h"
#include "displayviews/ImageWindow.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/ItemKinds.h"

#include <cstdint>
#include <string>

// Items showing a picture instead of data: the background picture the user
// chooses (the theme's texture without one), meant to sit behind a page's
// other items, and the program's logo. Their windows reach the page border
// wherever their cells touch the grid's. User-interface thread only.

// A picture in a window of its own.
class CDVStaticImageBase : public CDisplayView::CItem {
public:
    // Makes the window showing the picture at the URL (empty: the texture).
    CDVStaticImageBase(
        CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const std::string& url, bool fill);

protected:
    // Null without a window.
    IImageWindow* ImageWindow() const { return m_imageWindow; }

private:
    IImageWindow* m_imageWindow = nullptr;
};

// The background picture. "Change Image" copies the chosen file, whatever
// its format, to "background.jpg" in the documents folder, which every
// background item then shows once made again; a copy that fails changes
// nothing and says so in the status line. A file chosen that does not exist
// brings the texture back, as does a stored file that has gone.
class CDVBackgroundImage final : public CDVStaticImageBase {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 120;
    static constexpr const char* kCopyName = "/background.jpg";
    static constexpr const char* kCopyFailed = "The picture could not be copied";

    CDVBackgroundImage(CSettings& settings, CDisplayView::IWindow* pageWindow);

    // "Change Image", "Scale:To fill" and "Scale:To fit", the current
    // scale highlighted.
    void addEditMenus(CActionSheetMenu& menu, VT_HWND window) override;

    // The chooser's answer; an empty one (a cancel) changes nothing.
    void ChangeImage(const std::string& chosenPath);
    void SetFill(bool fill);

    // The path of the copy in the documents folder.
    static std::string CopyPath();

private:
    CSettings& m_settings;
};

// The picture's path (stored relative to the layout file's folder when it
// lies there) and whether it fills the item, cropped, or fits inside it.
class CDVBackgroundImage::CSettings final : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };

    bool Serialize(IOStream& stream) override;
    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;

    std::string imageFile;
    bool fill = true;
};

// The logo, fitted inside the item; no menu.
class CItemLogo final : public CDVStaticImageBase {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 65;
    static constexpr const char* kLogoUrl = "qrc:/veltrope_logo.png";

    CItemLogo(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
};

class CItemLogo::CSettings final : public CKindSettings<CItemLogo> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
