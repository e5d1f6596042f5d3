/*
 * Looks up the typed text in the place names, the overlays and the position format, and shows the
 * hits as one tree. init connects the model's callbacks, opens the place file and builds the first
 * list; each change of the text refills the tree through build_list, which takes the open branches
 * before the refill and applies them after it. Matching places wait as file entries in
 * m_categories until their category is opened, by the model's makeRows or by ApplyOutline, and
 * both ways lead to MakePlaceRows. The tables that refer to rows hold for one fill only.
 */
#include "app/DlgFindPlace.h"

#include "app/FindPlaceModel.h"
#include "app/VeltropeAppModel.h"
#include "app/dialogs/CreateDialog.h"
#include "core/geometry/Bounds.h"
#include "core/serialization/TreeOutline.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "core/text/Tokenizer.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "overlays/list/OverlayCategories.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Folders.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr const char* kNoDatabase = "No placename database. Try search using another map";
constexpr const char* kPlacesCut = "The placename database changed while it was read: some places may be missing";
constexpr const char* kHint = "Enter a placename, overlay name or grid coordinates in the space above";
constexpr const char* kOutlineFileName = "/find-place-cats.entf";
// Degrees added on every side of a coordinates row and of a chosen row.
constexpr double kMargin = 0.01;

// The place file's names are Latin-1 with one byte a character, while the rows hold UTF-8: the
// byte E9 becomes the two bytes C3 A9.
std::string Latin1ToUtf8(std::string_view latin1)
{
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size())).toStdString();
}

// A minimum above its maximum means no box. A single point, with both equal, is a box.
bool HasBox(const TreeNodeBounds& box)
{
    return box.min1 <= box.max1 && box.min2 <= box.max2;
}

// The first axis is longitude and the second latitude, against the order of the arguments:
// latitude 50, longitude -1 and margin 0.01 give -1.01 to -0.99 and 49.99 to 50.01.
TreeNodeBounds PointBox(double latitude, double longitude, double margin)
{
    return { longitude - margin, longitude + margin, latitude - margin, latitude + margin };
}

void Include(TreeNodeBounds& box, double latitude, double longitude)
{
    box.min1 = std::min(box.min1, longitude);
    box.max1 = std::max(box.max1, longitude);
    box.min2 = std::min(box.min2, latitude);
    box.max2 = std::max(box.max2, latitude);
}

// The square sorts rows as the distance itself would, without taking a root.
double CentreDistanceSquared(const CLocalFrame& frame, const TreeViewNode& node)
{
    const TreeNodeBounds& box = node.bounds;
    return frame.DistanceSquared((box.min2 + box.max2) / 2, (box.min1 + box.max1) / 2);
}

// The object's category levels (the default one when it has none) and its
// name.
std::vector<std::string> ObjectPath(const CSyncable& object, const char* defaultCategory)
{
    // A category "A:B" and the name "Home" give the levels "A", "B" and "Home".
    std::vector<std::string> levels;
    SplitString(object.category.empty() ? defaultCategory : object.category, ':', levels);
    levels.push_back(object.name);
    return levels;
}

} // namespace

CDlgFindPlace::CDlgFindPlace(QQuickItem* parent)
    : CVTDialog(parent)
{ }

CDlgFindPlace::~CDlgFindPlace() = default;

std::string CDlgFindPlace::OutlinePath()
{
    return GetAppDataPath() + kOutlineFileName;
}

void CDlgFindPlace::init(const std::string& placeFilePath)
{
    // Without a model among its children the dialog stays empty: build_list, TakeOutline and
    // itemSelected all return early while the pointer is null.
    m_model = findChild<CFindPlaceModel*>();
    if (!m_model)
        return;
    // This callback only counts. makeRows below makes the rows and empties the category's list,
    // after which the count is 0.
    m_model->rowsToMake = [this](const TreeViewNode& node) {
        const PlaceCategory* category = CategoryOfRow(node);
        return category ? category->places.size() : 0;
    };
    m_model->makeRows = [this](TreeViewNode& node) {
        PlaceCategory* category = CategoryOfRow(node);
        return category ? MakePlaceRows(*category) : std::vector<std::unique_ptr<TreeViewNode>>();
    };
    // Rows are chosen, not checked.
    m_model->root.checkbox = false;
    CBounds view;
    CVeltropeAppModel::GetViewBounds(view, false);
    if (!view.IsEmpty())
        m_frame.Init((view.minLat + view.maxLat) / 2, (view.minLon + view.maxLon) / 2);
    // The frame is set from the view as it is now, so moving the chart later does not change the
    // order of the rows.
    if (m_frame.IsSet()) {
        m_model->lessThan = [this](TreeViewNode* a, TreeViewNode* b) {
            return CentreDistanceSquared(m_frame, *a) < CentreDistanceSquared(m_frame, *b);
        };
    } else {
        m_model->lessThan = [](TreeViewNode* a, TreeViewNode* b) { return CompareNatural(a->text, b->text) < 0; };
    }
    m_placeFilePath = placeFilePath;
    // The result is not needed here: AddPlaces asks whether the file is open and shows a row
    // saying so when it is not.
    OpenPlaces();
    build_list();
}

bool CDlgFindPlace::OpenPlaces()
{
    // Cleared first, so that a file that fails to open leaves no categories of the one before.
    m_categoryNames.clear();
    if (m_placeFilePath.empty() || !m_places.Open(m_placeFilePath))
        return false;
    GeoNameEntry category;
    for (int i = 0; i < m_places.CategoryCount(); ++i) {
        m_places.NextCategory(category);
        const std::optional<std::string> name = category ? m_places.Name(category) : std::nullopt;
        // The position in m_categoryNames is the category number used by the places. Skipping an
        // unreadable name would shift all later ones by one, so reading ends here instead.
        if (!name)
            break;
        m_categoryNames.push_back(Latin1ToUtf8(*name));
    }
    return true;
}

void CDlgFindPlace::SayIfPlacesCut() const
{
    if (m_places.WasCut())
        SetStatusText(kPlacesCut);
}

void CDlgFindPlace::onChangedSearch(const QString& text)
{
    m_searchString = text;
    emit searchStringChanged();
    build_list();
}

void CDlgFindPlace::build_list()
{
    if (!m_model)
        return;
    // Has to come before the refill, because it reads the rows and categories of the list still
    // shown. With nothing open there, as at the first list, the saved outline is used.
    std::unique_ptr<TreeOutlineNode> outline = TakeOutline();
    if (!outline || outline->children.empty()) {
        outline = std::make_unique<TreeOutlineNode>();
        if (!outline->LoadPath(OutlinePath(), {}, 0))
            outline->children.clear();
    }
    // A file that changed since it was opened is read as it is now, and
    // tried again at each search until it opens.
    if (m_places.HasChanged())
        m_placesChanged = true;
    if (m_placesChanged)
        m_placesChanged = !OpenPlaces();
    m_model->beginRefill();
    // Both tables refer to rows of the previous fill; a stale entry could be taken for a new row
    // at the same address. The categories below are reset for the same reason, with one empty slot
    // for each name.
    m_objectRows.clear();
    m_countedRows.clear();
    m_categories.assign(m_categoryNames.size(), {});
    AddPlaces();
    AddOverlays();
    AddCoordinates();
    TreeViewNode& root = m_model->root;
    if (root.children.empty())
        root.AddChild(kHint);
    ApplyOutline(outline.get());
    // The tree is filled either way; the model is rebuilt and scrolled only while the dialog has a
    // parent item.
    if (parentItem()) {
        m_model->rebuild();
        emit m_model->scrollToTop();
    }
}

void CDlgFindPlace::AddPlaces()
{
    TreeViewNode& root = m_model->root;
    if (!m_places.IsOpen()) {
        root.AddChild(kNoDatabase);
        return;
    }
    // Trimmed, so that a search for blanks alone lists no places.
    const std::string text = m_searchString.trimmed().toLatin1().toStdString();
    if (text.empty())
        return;
    const std::string upper = CGeoNameDatabase::FoldLatin1(text);
    std::vector<TreeNodeBounds> boxes(m_categories.size());
    GeoNameEntry place;
    // Each call goes on from the entry it is given, so the same variable steps through the matches
    // until it tests false.
    for (m_places.FindNext(place, -1, upper); place; m_places.FindNext(place, -1, upper)) {
        const auto index = static_cast<std::size_t>(place.Category());
        // A number outside the names that were read has no slot in m_categories or boxes, so its
        // place is left out.
        if (place.Category() < 0 || index >= m_categories.size())
            continue;
        PlaceCategory& category = m_categories[index];
        // The row is made at the first match, so a category without matches does not appear.
        if (!category.row)
            category.row = root.AddChild(m_categoryNames[index]);
        category.places.push_back(place);
        Include(boxes[index], place.Latitude(), place.Longitude());
    }
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        // Set after the loop, when the box spans all matches. It gives the category a centre to
        // sort by and an area to show when the row is chosen.
        if (m_categories[i].row)
            m_categories[i].row->SetBounds(boxes[i]);
    }
    SayIfPlacesCut();
}

CDlgFindPlace::PlaceCategory* CDlgFindPlace::CategoryOfRow(const TreeViewNode& node)
{
    // Category rows stand directly under the root, so a deeper node is dismissed without a search.
    if (!m_model || node.parent != &m_model->root)
        return nullptr;
    const auto found = std::find_if(
        m_categories.begin(), m_categories.end(), [&node](const PlaceCategory& c) { return c.row == &node; });
    return found != m_categories.end() ? &*found : nullptr;
}

std::size_t CDlgFindPlace::RowCount(const TreeViewNode& node)
{
    const PlaceCategory* category = CategoryOfRow(node);
    // MakePlaceRows takes a place out of the list when it makes its row, so no place is counted
    // twice.
    return node.children.size() + (category ? category->places.size() : 0);
}

std::vector<std::unique_ptr<TreeViewNode>> CDlgFindPlace::MakePlaceRows(PlaceCategory& category)
{
    std::vector<GeoNameEntry> places;
    // Taking the entries out first means that a second call for the same category makes no rows,
    // instead of making them again.
    places.swap(category.places);
    std::vector<std::unique_ptr<TreeViewNode>> rows;
    rows.reserve(places.size());
    m_places.ReadAfresh();
    for (const GeoNameEntry& place : places) {
        // A place the file no longer holds as it was found is left out.
        if (const std::optional<std::string> name = m_places.Name(place)) {
            rows.push_back(std::make_unique<TreeViewNode>(category.row));
            rows.back()->text = Latin1ToUtf8(*name);
            // The box is the bare point; itemSelected widens it when the row is chosen.
            rows.back()->SetBounds(PointBox(place.Latitude(), place.Longitude(), 0));
        }
    }
    SayIfPlacesCut();
    return rows;
}

void CDlgFindPlace::OpenPlaceCategory(PlaceCategory& category)
{
    // The child list holds plain pointers, so the row is released to it; otherwise it would be
    // destroyed together with the returned vector.
    for (std::unique_ptr<TreeViewNode>& row : MakePlaceRows(category))
        category.row->children.push_back(row.release());
}

void CDlgFindPlace::AddOverlays()
{
    std::string upper = m_searchString.toStdString();
    if (upper.empty())
        return;
    MakeUpper(upper);
    TreeViewNode* overlays = nullptr;
    const auto add = [this, &overlays](CSyncable& object, const char* defaultCategory) {
        if (!overlays)
            overlays = m_model->root.AddChild("Overlays");
        if (object.deleted)
            return;
        TreeViewNode* row = overlays->FindOrAddPath(ObjectPath(object, defaultCategory), &object);
        row->kind = kObjectRow;
        // The serial is kept, not the pointer, because the object may be gone by the time the row
        // is chosen. itemSelected looks it up again.
        m_objectRows[row] = object.Serial();
        CBounds extent;
        if (object.GrowBounds(extent))
            row->SetBounds({ extent.minLon, extent.maxLon, extent.minLat, extent.maxLat });
    };
    MarkManager().ForEachMarkMatching(upper, [&add](COverlayMark& mark) { add(mark, "Marks"); });
    MarkManager().ForEachRouteMatching(upper, [&add](COverlayRoute& route) { add(route, "Routes"); });
    TrackManager().ForEachTrackMatching(upper, [&add](COverlayTrack& track) { add(track, "Tracks"); });
}

void CDlgFindPlace::AddCoordinates()
{
    CUnits::PositionFormatType* format = g_units->positionFormat;
    const std::string text = m_searchString.toStdString();
    double latitude = 0;
    double longitude = 0;
    if (!format || !format->Parse(text.c_str(), latitude, longitude))
        return;
    // Longitudes counted from 0 to 360 are taken as well as those from -180 to 180, without the
    // ends: 190 passes, 360 and a latitude of 90 do not.
    const bool inRange = latitude > -90 && latitude < 90 && longitude > -180 && longitude < 360;
    std::string shown;
    // A result of exactly 0, 0 is not treated as a position.
    if (!inRange || (latitude == 0 && longitude == 0) || !format->Format(latitude, longitude, shown))
        return;
    m_model->root.FindOrAddPath({ "Coordinates", shown }, nullptr)->SetBounds(PointBox(latitude, longitude, kMargin));
}

void CDlgFindPlace::ApplyOutline(const TreeOutlineNode* outline)
{
    TreeViewNode& root = m_model->root;
    // The outline finds and opens only categories whose rows are made.
    for (std::size_t i = 0; outline && i < outline->children.size(); ++i) {
        for (PlaceCategory& category : m_categories) {
            if (category.row && category.row->text == outline->children[i]->name)
                OpenPlaceCategory(category);
        }
    }
    // The defaults below apply only when restoring the outline gives 1 or less.
    if (RestoreExpandedState(root, outline) > 1)
        return;
    root.expanded = true;
    for (TreeViewNode* row : root.children) {
        const std::size_t count = RowCount(*row);
        // With the limit of 6, a row "Towns" with 7 places stays closed and reads "Towns (7)",
        // while one with 6 is opened. The plain name is kept for TakeOutline.
        if (count > kMaxOpenedChildren) {
            std::string name = row->text;
            row->text += " (" + std::to_string(count) + ")";
            m_countedRows.emplace_back(row->text, std::move(name));
        } else if (count > 0) {
            // The places have to become rows before the category is marked open, as up to here
            // they are only entries of the file.
            if (PlaceCategory* category = CategoryOfRow(*row))
                OpenPlaceCategory(*category);
            row->expanded = true;
        }
    }
}

std::unique_ptr<TreeOutlineNode> CDlgFindPlace::TakeOutline() const
{
    if (!m_model)
        return nullptr;
    std::unique_ptr<TreeOutlineNode> outline = SaveExpandedState(m_model->root);
    if (!outline)
        return nullptr;
    // A category opened without the view has not made its rows.
    for (const PlaceCategory& category : m_categories) {
        if (category.row && category.row->expanded && !category.places.empty()) {
            outline->children.push_back(std::make_unique<TreeOutlineNode>());
            outline->children.back()->name = category.row->text;
        }
    }
    // Turns "Towns (7)" back into "Towns": the next search may count differently, and ApplyOutline
    // compares names.
    for (const auto& branch : outline->children) {
        for (const auto& [shown, name] : m_countedRows) {
            if (branch->name == shown)
                branch->name = name;
        }
    }
    return outline;
}

void CDlgFindPlace::itemSelected(const QModelIndex& index, QObject*)
{
    if (!m_model || !index.isValid())
        return;
    const TreeViewNode* node = m_model->nodeFromIndex(index);
    // A row without a box has no place to show, so choosing it does nothing and the dialog stays
    // open.
    if (!node || !HasBox(node->bounds))
        return;
    if (const auto found = m_objectRows.find(node); node->kind == kObjectRow && found != m_objectRows.end()) {
        // The object may have been deleted or destroyed since the list was
        // built: the list is built afresh instead.
        const std::vector<ListedObject> still = StillListed({ found->second });
        if (still.empty()) {
            // The refill replaces the rows, so node must not be used after this call.
            build_list();
            return;
        }
        CSyncable* object = still.front().object;
        // A hidden object is made visible first, so that the chart shows what was chosen.
        if (!object->visible) {
            object->SetVisible(true);
            NotifySyncableChanged(*object, COverlayObject::kGeometryChanged);
        }
    }
    const TreeNodeBounds& box = node->bounds;
    CBounds target;
    // A place at latitude 50 is shown from 49.99 to 50.01. A coordinates row already carries the
    // margin in its box and gets it a second time, from 49.98 to 50.02.
    target.Include(box.min2 - kMargin, box.min1 - kMargin);
    target.Include(box.max2 + kMargin, box.max1 + kMargin);
    CVeltropeAppModel::GotoLocation(target);
    closeDialog(0);
}

void CDlgFindPlace::OnClose(int)
{
    const std::unique_ptr<TreeOutlineNode> outline = TakeOutline();
    // Closing with no branch open writes nothing, so the outline saved earlier stays for the next
    // search.
    if (outline && !outline->children.empty())
        outline->SavePath(OutlinePath(), {}, 0);
}

void InstallFindPlaceDialog()
{
    SetFindPlaceHandler([](VT_HWND window, const std::string& placeFilePath) {
        // The inner lambda holds the path by reference and therefore has to run before the handler
        // returns.
        CreateDialog<CDlgFindPlace>(window, [&placeFilePath](CDlgFindPlace& dialog) { dialog.init(placeFilePath); });
    });
}
