/*
 * Finds out what kind of file it is given, from the extension and the first bytes, and hands it to
 * the code that loads that kind. ImportFileOfAnyType takes one file and reports an unknown kind or
 * a failed GPX, layout or page file in a message box; ImportGpxFiles takes a list and only logs.
 * Both read GPX through ReadGpxFileLogged and save the user data afterwards, when something was
 * read. The other kinds work on the application model or the chart list, and each handler copes
 * with a null instance.
 */
#include "app/FileImport.h"

#include "app/Startup.h"
#include "app/VeltropeAppModel.h"
#include "app/dialogs/Dlg_pages_list.h"
#include "charts/maplist/ChartList.h"
#include "charts/quickchart/ChartLayout.h"
#include "charts/view/QuickChartView.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "displayviews/PageSet.h"
#include "mapstore/packages/MapPackageIndex.h"
#include "overlays/gpx/GpxReader.h"
#include "shell/MessageBoxes.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// What is to be done with a file, as distinct from what its bytes show: the contents Xml and Gpx
// both lead to the kind Gpx.
enum class FileKind { Gpx, Layout, Page, Chart, Package, Unknown };

// The first byte of the file is the lowest: 3C 3F 78 6D.
constexpr std::uint32_t kXmlStart = 0x6D783F3C; // "<?xm"

// What the first four bytes of a file say it is.
enum class Content { None, Chart, Package, Xml, Layout, Page, Gpx };

Content ContentOf(const std::string& path)
{
    unsigned char bytes[4] = {};
    // A unique_ptr does not call its deleter on null, so a failed fopen does not reach fclose.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    // A shorter file leaves the remaining bytes 0, so one that holds just '<' still counts as Gpx.
    // A file that cannot be read gives None, and its extension alone decides.
    if (!file || std::fread(bytes, 1, sizeof bytes, file.get()) == 0)
        return Content::None;
    // Put together byte by byte, the word is the same whatever the machine's byte order. The last
    // byte is cast before the shift, because a value of 0x80 or more moved up by 24 bits does not
    // fit a signed int.
    const std::uint32_t word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    if (word == kChartMagic)
        return Content::Chart;
    if (word == static_cast<std::uint32_t>(kMapPackageMagic))
        return Content::Package;
    if (word == kXmlStart)
        return Content::Xml;
    if (word == CSerializable::kFileMagic) {
        // Several file types begin with the same magic, so the type id stored in the file tells
        // them apart.
        switch (CSerializable::ReadFileTypeId(path)) {
        case CDisplayViewArrangementSet::kPageLayoutFileTypeId:
            return Content::Layout;
        case CDisplayView::kPageFileTypeId:
            return Content::Page;
        default:
            return Content::None;
        }
    }
    // Every XML document begins with '<'.
    return bytes[0] == '<' ? Content::Gpx : Content::None;
}

// Tested in turn, each by the extension first and the content second.
struct KindRule {
    FileKind kind;
    std::array<std::string_view, 2> extensions;
    std::array<Content, 2> contents;
};
// A rule with one extension or content leaves the second place an empty string or None. KindOf
// therefore skips an empty extension and the content None, which would otherwise match such a
// rule.
constexpr KindRule kKindRules[] = {
    { FileKind::Gpx, { "gpx", "xml" }, { Content::Gpx, Content::Xml } },
    { FileKind::Layout, { "pstf" }, { Content::Layout } },
    { FileKind::Page, { "dvpage" }, { Content::Page } },
    { FileKind::Chart, { "vtc" }, { Content::Chart } },
    { FileKind::Package, { "vtpkg" }, { Content::Package } },
};

FileKind KindOf(const std::string& path)
{
    const std::string extension = ToLowerCopy(GetExtension(path));
    const Content content = ContentOf(path);
    // The order matters, since the content of an earlier rule wins over the extension of a later
    // one: a ".vtc" file that begins with '<' is taken as GPX. Within a rule the extension is
    // enough, whatever the file holds.
    for (const KindRule& rule : kKindRules) {
        if (!extension.empty() && std::ranges::find(rule.extensions, extension) != rule.extensions.end())
            return rule.kind;
        if (content != Content::None && std::ranges::find(rule.contents, content) != rule.contents.end())
            return rule.kind;
    }
    return FileKind::Unknown;
}

// Reads the GPX file into the marks, routes and tracks and logs what it held,
// or that it could not be read.
bool ReadGpxFileLogged(const std::string& path, CBounds& box)
{
    // The steady clock does not jump when the system time is set, so the logged duration holds.
    const auto start = std::chrono::steady_clock::now();
    GpxImportCounts counts;
    if (!ReadGpxFile(path, &box, &counts)) {
        qWarning("GPX import of %s failed", path.c_str());
        return false;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    qInfo("GPX import of %s: %d mark%s, %d route%s, %d track%s with %zu point%s in %.1f ms", path.c_str(), counts.marks,
        PluralSuffix(counts.marks), counts.routes, PluralSuffix(counts.routes), counts.tracks,
        PluralSuffix(counts.tracks), counts.trackPoints, PluralSuffix(static_cast<long long>(counts.trackPoints)),
        took.count());
    return true;
}

bool ImportGpxFile(VT_HWND window, const std::string& path, CBounds& box)
{
    if (!ReadGpxFileLogged(path, box)) {
        MessageBoxInfoStr(window, "GPX Import Failed", "Failed to import file: " + path);
        return false;
    }
    SaveUserData();
    return true;
}

bool OpenChartFile(const std::string& path)
{
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(true);
    if (chart)
        chart->openMapFile(path);
    // The maps are reopened even when no chart view was found. The result tells whether there was
    // a view, not whether the map opened in it.
    if (CVeltropeAppModel* model = CVeltropeAppModel::Instance())
        model->reopenAllMapsAfterDownload();
    return chart != nullptr;
}

// Replaces the pages by those of the layout file, laid out for the window.
bool LoadPageLayout(VT_HWND window, const std::string& path)
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    if (!model)
        return false;
    // The size of the page now shown is what the layout is fitted to; with no page shown it is 0
    // by 0.
    const CDisplayViewPage* shown = model->CurrentPageItem();
    if (!model->Arrangements().LoadLayout(path, shown ? shown->width() : 0.0, shown ? shown->height() : 0.0)) {
        MessageBoxInfoStr(window, "Pages file Failed", "Failed to load pages file: " + path);
        return false;
    }
    model->ReloadPages();
    return true;
}

// Adds the page of the file to the current page set, unless the set holds
// one with the same kinds at the same cells, and shows that page; a full
// set takes none.
bool ImportPage(VT_HWND window, const std::string& path)
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    if (!model)
        return false;
    CDisplayViewArrangementSet& layout = model->Arrangements();
    CDisplayViewPageSet* pageSet = layout.GetCurrentPageSet();
    // The page is loaded outside the set, so when reading fails, the set is full or the page is
    // there already, it is dropped with its pointer and the set keeps its pages.
    auto page = std::make_unique<CDisplayView>(pageSet);
    if (!page->LoadPath(path, window, CDisplayView::kPageFileTypeId)) {
        MessageBoxInfoStr(window, "Error reading file", "Reading the .dvpage file failed: " + path);
        return false;
    }
    // Searched before asking for room, so that a page already in a full set can still be shown.
    CDisplayView* shown = pageSet->FindIdenticalPage(*page);
    if (!shown) {
        if (!CDlg_pages_list::RoomForPage(window, *pageSet))
            return false;
        // The move leaves the local pointer null; from here on the page is reached through shown.
        shown = pageSet->AppendPage(std::move(page));
    }
    model->SwitchToPage(shown);
    layout.Save();
    return true;
}

// A layout or a page handed in while the layout is edited would change the
// pages under the editing and its open menus: it is refused with a message.
bool RefusedWhileEditing(VT_HWND window)
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    // Without a model nothing is refused here, but the two loaders then return false themselves.
    if (!model || !model->Arrangements().arranging)
        return false;
    MessageBoxInfo(
        window, "Layout being edited", "Tap \"Done\" to finish editing the layout, then open the file again.");
    return true;
}

// Installs the map package (fetching what of it is missing) and opens its
// first chart.
void InstallMapPackage(VT_HWND window, const std::string& path)
{
    CChartList* maps = CChartList::Instance();
    if (!maps)
        return;
    // The callback captures nothing and looks up the view and the model when it runs, so it does
    // not depend on this call still being active.
    maps->InstallMapPackage(window, path, [](bool success, const std::string& chartFile) {
        if (success) {
            const CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(true);
            if (chart && chart->View())
                chart->View()->onOpen({}, chartFile, true, {});
        }
        // Done after a failed installation as well as after a successful one.
        if (CVeltropeAppModel* model = CVeltropeAppModel::Instance())
            model->reopenAllMapsAfterDownload();
    });
}

} // namespace

bool ImportFileOfAnyType(VT_HWND window, const std::string& path, CBounds& box)
{
    switch (KindOf(path)) {
    case FileKind::Gpx:
        return ImportGpxFile(window, path, box);
    case FileKind::Layout:
        // The refusal is tested first, so that neither loader touches the pages while they are
        // being edited.
        return !RefusedWhileEditing(window) && LoadPageLayout(window, path);
    case FileKind::Page:
        return !RefusedWhileEditing(window) && ImportPage(window, path);
    case FileKind::Chart:
        return OpenChartFile(path);
    case FileKind::Package:
        InstallMapPackage(window, path);
        // Says only that the file was taken for a package; whether the installation succeeds is
        // known in the callback.
        return true;
    case FileKind::Unknown:
        break;
    }
    MessageBoxInfoStr(window, "Unknown file extension", "Don't know what this file is: " + path);
    return false;
}

bool ImportGpxFiles(const std::vector<std::string>& paths, CBounds& box)
{
    bool anyRead = false;
    // The call stands to the left of the "||" so that every file is read. The other way round,
    // reading would end after the first success.
    for (const std::string& path : paths)
        anyRead = ReadGpxFileLogged(path, box) || anyRead;
    // One save covers the whole list, and none is made when no file could be read.
    if (anyRead)
        SaveUserData();
    return anyRead;
}
