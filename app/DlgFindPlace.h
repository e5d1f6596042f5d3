#pragma once

#include "app/FindPlaceModel.h"
#include "app/dialogs/VTDialog.h"
#include "core/geo/GeoNameDatabase.h"
#include "core/geo/LocalFrame.h"

#include <QModelIndex>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TreeOutlineNode;
class TreeViewNode;

// The find place dialog, "qrc:/dlg_find_place.qml": as the user types, the
// search text is looked up in the place names of the chart's place-name
// file, in the names and comments of the user's marks, routes and tracks,
// and read as a position in the current format. The results form one tree
// ordered by distance from the middle of the chart view (by name without
// one); choosing a row shows its box on the chart and closes the dialog.
// A category of places keeps its matches as entries of the file and makes
// their rows only when it is opened.
// The branches the user opened are kept in the data folder's
// "find-place-cats.entf" for the next search.
class CDlgFindPlace : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchString READ searchString NOTIFY searchStringChanged)

public:
    static constexpr const char* kUrl = "qrc:/dlg_find_place.qml";
    // Kind of the rows that stand for a mark, route or track.
    static constexpr int kObjectRow = 1;
    // A top-level row with more children than this shows closed, counted.
    static constexpr int kMaxOpenedChildren = 6;

    explicit CDlgFindPlace(QQuickItem* parent = nullptr);
    ~CDlgFindPlace() override;

    // Opens the place-name file (an empty path or a file that fails its
    // checks leaves the dialog without place names) and shows the first list.
    void init(const std::string& placeFilePath);

    QString searchString() const { return m_searchString; }
    // The tree the dialog fills; null before init.
    CFindPlaceModel* Model() const { return m_model; }
    // The path of the file keeping the opened branches.
    static std::string OutlinePath();

public slots:
    void onChangedSearch(const QString& text);
    void itemSelected(const QModelIndex& index, QObject* item);

signals:
    void searchStringChanged();

protected:
    void OnClose(int code) override;

private:
    // The places of one category that match the text, and its row.
    struct PlaceCategory {
        TreeViewNode* row = nullptr;
        // The matches whose rows are not made yet, in file order.
        std::vector<GeoNameEntry> places;
    };

    // Opens the place-name file and reads its category names; false when
    // it does not open.
    bool OpenPlaces();
    // Says in the status line that places may be missing when a read found
    // the place-name file cut.
    void SayIfPlacesCut() const;
    void build_list();
    void AddPlaces();
    void AddOverlays();
    void AddCoordinates();
    // The category whose row the node is; null for any other node.
    PlaceCategory* CategoryOfRow(const TreeViewNode& node);
    // The rows the node would show: its children, or its places not yet made.
    std::size_t RowCount(const TreeViewNode& node);
    // Makes the rows of the category's places, children of its row not
    // yet in its list.
    std::vector<std::unique_ptr<TreeViewNode>> MakePlaceRows(PlaceCategory& category);
    // Makes the rows of the category's places under its row.
    void OpenPlaceCategory(PlaceCategory& category);
    // Opens the outline's branches, else the small top-level rows, counting
    // the large ones.
    void ApplyOutline(const TreeOutlineNode* outline);
    // The outline of the open branches under the names the rows had before
    // their counts were appended; null when nothing is open.
    std::unique_ptr<TreeOutlineNode> TakeOutline() const;

    CFindPlaceModel* m_model = nullptr;
    std::string m_placeFilePath;
    CGeoNameDatabase m_places;
    bool m_placesChanged = false; // the file changed and has not opened again
    std::vector<std::string> m_categoryNames; // UTF-8
    // Indexed by the file's category numbers; a row only where places match.
    std::vector<PlaceCategory> m_categories;
    // The texts of the top-level rows whose count was appended, with their
    // names before.
    std::vector<std::pair<std::string, std::string>> m_countedRows;
    // The serials of the objects of the object rows, until the next refill.
    std::unordered_map<const TreeViewNode*, std::uint64_t> m_objectRows;
    CLocalFrame m_frame; // the middle of the chart view; unset without one
    QString m_searchString;
};

// Installs the find place dialog as the chart items' search
// (SetFindPlaceHandler): made at the window with the place-name file.
void InstallFindPlaceDialog();
