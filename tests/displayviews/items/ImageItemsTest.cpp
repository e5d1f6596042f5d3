// The background picture and the logo on a page of the real QML engine,
// under the Material theme the test sets, with real files and the file
// chooser held by the test.

#include "displayviews/items/ImageItems.h"
#include "app/adaptors/ImageItem.h"
#include "platform/Folders.h"
#include "shell/StatusText.h"
#include "tests/displayviews/items/GpsItemFixtures.h"
#include "tests/support/HeldFileChooser.h"

#include <QFile>
#include <QQmlComponent>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using namespace ostrel::test;

// Checks the picture items through the Image inside their windows: its source, fill mode, load
// status and picture size. ThemedPage hangs the page below an item whose theme can be switched,
// and ChooseEditEntry works the edit menu as a user would. The held file chooser returns a path
// when the test says so, after which the settings, the copied file and the page's modified flag
// are compared. Background items share one copy on disk, so the fixture removes it around each
// test.
enum FillMode { kFit = 1, kCrop = 2 }; // Image.fillMode
constexpr int kReady = 1; // Image.status

// The item page under an item whose Material theme the test switches.
class ThemedPage : public ItemPage {
public:
    ThemedPage()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.Material\n"
                          "Item { property bool dark: false\n"
                          "       Material.theme: dark ? Material.Dark : Material.Light }\n",
            QUrl(QStringLiteral("qrc:/themed_fixture.qml")));
        // create hands ownership to the caller, so the result goes straight into the unique_ptr.
        // It is null when the QML does not compile, and the exception then carries the engine's
        // message.
        m_themed.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!m_themed)
            throw std::runtime_error(component.errorString().toStdString());
        // Material themes pass down the tree of visual parents, so the page item has to hang below
        // the themed item, which itself needs a place in the window.
        m_themed->setParentItem(window->contentItem());
        pageItem->setParentItem(m_themed.get());
    }

    // The theme is bound to this property in the QML, so changing it switches the theme of the
    // live items without building the page again.
    void SetDark(bool dark) { m_themed->setProperty("dark", dark); }

    // The Image of a picture item.
    QQuickItem* Picture(const CDisplayView::CItemSettings& settings)
    {
        // The Image is found by its object name, so the QML must keep the name "picture". The
        // helpers below use the result directly and therefore need settings of a picture item on
        // the attached page.
        CImageItem* item = WindowOf<CImageItem>(settings);
        return item ? item->findChild<QQuickItem*>("picture") : nullptr;
    }
    std::string Source(const CDisplayView::CItemSettings& settings)
    {
        return Picture(settings)->property("source").toUrl().toString().toStdString();
    }
    int Fill(const CDisplayView::CItemSettings& settings) { return Picture(settings)->property("fillMode").toInt(); }
    int Status(const CDisplayView::CItemSettings& settings) { return Picture(settings)->property("status").toInt(); }
    // The width of the picture shown.
    int Width(const CDisplayView::CItemSettings& settings)
    {
        // The source URL stays the same when the copy is overwritten, so the width is what tells
        // the pictures apart: 256 for the logo, 320 for the texture.
        return Picture(settings)->property("sourceSize").toSize().width();
    }

private:
    // setParentItem sets the visual parent and not the owner, so destroying this item does not
    // delete the page item. As a member of the derived class it goes before the fixture's window
    // and engine.
    std::unique_ptr<QQuickItem> m_themed;
};

// The entry of the item's edit menu at the ':'-path; null when none.
CActionSheetItem* EditEntry(CDisplayView::CItem& item, CMenuTree& menu, const std::string& path)
{
    // The entries are added to the caller's menu and the result points into it, so it may be used
    // while that menu lives.
    item.addEditMenus(menu, {});
    TreeViewNode* node = &menu.root;
    std::size_t start = 0;
    while (node && start <= path.size()) {
        // For "Scale:To fill" the first step takes 0 to 5, "Scale", and the second takes 6 to 13,
        // "To fill". The search then finds no colon and is cut to the length; start becomes 14 and
        // the loop ends.
        const std::size_t end = std::min(path.find(':', start), path.size());
        // Emptying node first makes a level without a match end the walk with null. Of several
        // children with the same text the last one is taken.
        TreeViewNode* parent = std::exchange(node, nullptr);
        for (TreeViewNode* child : parent->children) {
            if (child->text == path.substr(start, end - start))
                node = child;
        }
        start = end + 1;
    }
    return dynamic_cast<CActionSheetItem*>(node);
}

// Chooses the entry of a fresh edit menu.
void ChooseEditEntry(CDisplayView::CItem& item, const std::string& path)
{
    // A new menu for each choice shows the current state of the item, and it outlives the
    // activation of its entry.
    CMenuTree menu("", nullptr);
    CActionSheetItem* entry = EditEntry(item, menu, path);
    ASSERT_NE(entry, nullptr) << path;
    entry->activate();
}

// A real picture: the bytes of a resource (the logo, 256 x 128 pixels, by
// default) under a name of the test's.
std::string WritePicture(const std::string& name, const char* resource = ":/veltrope_logo.png")
{
    QFile picture(QString::fromLatin1(resource));
    EXPECT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray bytes = picture.readAll();
    const std::string path = TestHome() + "/" + name;
    // The byte array is converted by its length, so zero bytes inside the picture are kept.
    WriteFile(path, bytes.toStdString());
    return path;
}

std::string FileUrl(const std::string& path)
{
    // Built by the same QUrl conversion as Source, so that the two strings can be compared
    // directly.
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
}

// The status line's texts while it lives.
class StatusLine {
public:
    StatusLine()
    {
        QCoreApplication::processEvents(); // texts still queued are not this test's
        // The handler holds the address of this object, which is why the class cannot be copied
        // and why the destructor takes the handler out.
        SetStatusTextHandler([this](const std::string& text) { texts.push_back(text); });
    }
    ~StatusLine() { SetStatusTextHandler(nullptr); }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    std::vector<std::string> texts;
};

class ImageItemsTest : public ::testing::Test {
protected:
    // Removed before the test as well as after it, since a run that broke off may have left a
    // copy. When there is none, remove merely fails and the result is ignored.
    ImageItemsTest() { std::remove(CDVBackgroundImage::CopyPath().c_str()); }
    ~ImageItemsTest() override { std::remove(CDVBackgroundImage::CopyPath().c_str()); }
};

TEST_F(ImageItemsTest, WithoutAPictureTheBackgroundShowsTheThemesTextureAndTheLogoFits)
{
    ThemedPage page;
    auto& background = page.Place<CDVBackgroundImage::CSettings>();
    auto& gone = page.Place<CDVBackgroundImage::CSettings>();
    gone.imageFile = TestHome() + "/gone.jpg";
    auto& logo = page.Place<CItemLogo::CSettings>();
    page.Attach();

    // No picture chosen and a chosen file that does not exist must look the same.
    for (const auto* settings : { &background, &gone }) {
        EXPECT_EQ(page.Source(*settings), "qrc:/databackground_320.png");
        // The status is read without waiting, so the picture has to be loaded by the time the
        // source is set.
        EXPECT_EQ(page.Status(*settings), kReady);
        EXPECT_EQ(page.Fill(*settings), kCrop);
    }
    EXPECT_TRUE(page.Live(background).edge);
    page.SetDark(true);
    EXPECT_EQ(page.Source(background), "qrc:/dark_brushed_metal.jpg");
    EXPECT_EQ(page.Status(background), kReady);

    EXPECT_EQ(page.Source(logo), "qrc:/veltrope_logo.png");
    EXPECT_EQ(page.Status(logo), kReady);
    EXPECT_EQ(page.Fill(logo), kFit);
    CMenuTree menu("", nullptr);
    page.Live(logo).addEditMenus(menu, {});
    EXPECT_EQ(menu.root.ChildCount(), 0);
    EXPECT_FALSE(page.Live(logo).onRightClick(5, 5));
}

TEST_F(ImageItemsTest, ScaleToFitShowsAtOnceAndSurvivesSaveAndLoad)
{
    ThemedPage page;
    auto& background = page.Place<CDVBackgroundImage::CSettings>();
    background.imageFile = WritePicture("harbour.png");
    page.Attach();
    EXPECT_EQ(page.Source(background), FileUrl(background.imageFile));

    CMenuTree menu("", nullptr);
    ASSERT_NE(EditEntry(page.Live(background), menu, "Scale:To fill"), nullptr);
    // "To fill" is the current entry before anything was chosen, so filling is the default.
    EXPECT_EQ(EditEntry(page.Live(background), menu, "Scale:To fill")->appearance, Appearance::kCurrent);
    page.page->TakeModified();
    ChooseEditEntry(page.Live(background), "Scale:To fit");
    EXPECT_EQ(page.Fill(background), kFit);
    EXPECT_TRUE(page.page->TakeModified());

    const std::string layout = TestHome() + "/pictures.pstf";
    ASSERT_TRUE(page.arrangementSet.SaveToFile(layout));
    CDisplayViewArrangementSet read;
    ASSERT_TRUE(read.ReadFromFile(layout));
    CDisplayView* readPage = read.GetCurrentPageSet()->Pages().front().get();
    auto& readSettings = static_cast<CDVBackgroundImage::CSettings&>(*readPage->Arrangement().Settings().front());
    EXPECT_FALSE(readSettings.fill);
    EXPECT_EQ(readSettings.imageFile, background.imageFile);

    // The fixture's pointer and the page item both move to the page that was read, before the
    // helpers are asked about its settings.
    page.page = readPage;
    page.pageItem->AttachPage(readPage);
    EXPECT_EQ(page.Fill(readSettings), kFit);
    EXPECT_EQ(page.Source(readSettings), FileUrl(background.imageFile));
    CMenuTree readMenu("", nullptr);
    EXPECT_EQ(EditEntry(page.Live(readSettings), readMenu, "Scale:To fit")->appearance, Appearance::kCurrent);
    // The set that was read is declared after the fixture and so is destroyed before it; the page
    // item has to let go of its page first.
    page.pageItem->DetachPage();
}

TEST_F(ImageItemsTest, AChosenPictureIsCopiedToTheDocumentsFolder)
{
    ThemedPage page;
    auto& background = page.Place<CDVBackgroundImage::CSettings>();
    page.Attach();
    HeldFileChooser chooser;
    const std::string copy = CDVBackgroundImage::CopyPath();
    EXPECT_EQ(copy, GetDocumentsPath() + "/background.jpg");
    // Opens the chooser through the menu and answers it in one step. The request is checked first,
    // because Choose answers the one just made.
    const auto change = [&](const std::string& chosen) {
        ChooseEditEntry(page.Live(background), "Change Image");
        ASSERT_EQ(chooser.requests.back().mimeType, "image/*");
        chooser.Choose(chosen);
    };

    const std::string chosen = WritePicture("boat.png");
    change(chosen);
    EXPECT_EQ(ReadFile(copy), ReadFile(chosen));
    EXPECT_EQ(background.imageFile, copy);
    EXPECT_EQ(page.Source(background), FileUrl(copy));
    // The copy is named .jpg but holds the bytes of a PNG. It loads because the image reader goes
    // by the content.
    EXPECT_EQ(page.Status(background), kReady);
    EXPECT_EQ(page.Width(background), 256);
    EXPECT_TRUE(page.page->TakeModified());

    // The copy itself keeps its bytes.
    change(copy);
    // Source and target are the same file here; opening it for writing before reading would have
    // emptied it.
    EXPECT_EQ(ReadFile(copy), ReadFile(chosen));
    EXPECT_EQ(background.imageFile, copy);
    EXPECT_EQ(page.Status(background), kReady);

    // Another picture over the copy shows at once.
    const std::string other = WritePicture("texture.png", ":/databackground_320.png");
    change(other);
    EXPECT_EQ(ReadFile(copy), ReadFile(other));
    // The path is the same as before, so a picture kept in a cache under its URL would still be
    // 256 wide.
    EXPECT_EQ(page.Width(background), 320);

    // A cancel changes nothing; a file that does not exist brings the texture back.
    page.page->TakeModified();
    change("");
    EXPECT_EQ(background.imageFile, copy);
    EXPECT_FALSE(page.page->TakeModified());
    change(TestHome() + "/missing.png");
    // A missing file clears the setting, which counts as a change to the page, unlike the cancel
    // before it.
    EXPECT_EQ(background.imageFile, "");
    EXPECT_EQ(page.Source(background), "qrc:/databackground_320.png");
    EXPECT_TRUE(page.page->TakeModified());
    EXPECT_EQ(ReadFile(copy), ReadFile(other)) << "the copy stays for the other background items";
}

TEST_F(ImageItemsTest, ACopyThatFailsKeepsTheSettingsAndSaysSo)
{
    ThemedPage page;
    auto& background = page.Place<CDVBackgroundImage::CSettings>();
    page.Attach();
    HeldFileChooser chooser;
    StatusLine status;
    const std::string chosen = WritePicture("large.png");
    page.page->TakeModified();
    {
        // The limit covers just the copying. The picture was written before it, and the block ends
        // it before the checks, so other writes are not cut short.
        const FileSizeLimit limit(100);
        ChooseEditEntry(page.Live(background), "Change Image");
        chooser.Choose(chosen);
    }
    EXPECT_EQ(background.imageFile, "");
    EXPECT_EQ(page.Source(background), "qrc:/databackground_320.png");
    EXPECT_FALSE(page.page->TakeModified());
    // The copy broke off after at most 100 bytes, and that partial file must not stay behind as
    // the background.
    EXPECT_FALSE(FileExists(CDVBackgroundImage::CopyPath()));
    // The message reaches the status line through the event loop, so it has to be waited for.
    // Exactly one is expected.
    EXPECT_TRUE(WaitUntil([&] { return !status.texts.empty(); }));
    EXPECT_EQ(status.texts, std::vector<std::string> { CDVBackgroundImage::kCopyFailed });
}

} // namespace
