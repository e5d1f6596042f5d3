#pragma once

#include "app/dialogs/VTDialog.h"
#include "core/geo/LocalFrame.h"
#include "core/geometry/Bounds.h"
#include "shell/OwnerLife.h"
#include "shell/VtHwnd.h"

#include <QModelIndex>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CChartList;
class CDisplayViewQuickChart;
class CQuickChartView;
class COnlineMapList;
class CTreeModel;
class TreeViewNode;

// The order of sibling rows of the map list: folders before maps, "Old
// Editions" after the other rows, then by the smallest scale below a row
// (sortBy 1), by the distance of a row's box from the reference (sortBy 2,
// maps on the device only; rows without a box first) or by natural order of
// the texts. Reversing swaps the rows compared in the last step, so equal
// rows stay equal both ways.
struct MapListRowOrder {
    int sortBy = 0;
    bool reversed = false;
    bool deviceMaps = true;
    const CLocalFrame* reference = nullptr;

    bool operator()(const TreeViewNode* a, const TreeViewNode* b) const;
};

// The map list, "qrc:/Dlg_map_list.qml": the maps on the device or those of
// the map store, for the area of the chart view or everywhere, searched,
// sorted, opened (a store map downloaded first) with one click; a row's
// button opens the details of its maps. Store questions are asked with the
// application busy, which blocks further questions and clicks until the
// answer has come; an answer arriving after the dialog went goes nowhere.
class CDlg_map_list : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showing_all READ showingAll NOTIFY filterChanged)
    Q_PROPERTY(bool show_tolvane READ showTolvane NOTIFY filterChanged)
    Q_PROPERTY(bool my_maps_only READ myMapsOnly NOTIFY filterChanged)
    Q_PROPERTY(QString searchString READ searchString NOTIFY filterChanged)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_map_list.qml";

    explicit CDlg_map_list(QQuickItem* parent = nullptr);
    ~CDlg_map_list() override;

    // Finds the tree model, rescans the maps when their folders changed,
    // measures the chart item's view ("Current View" when it has bounds,
    // else "Everywhere"), lists the store folder's packages and builds the
    // tree.
    void init(CDisplayViewQuickChart* chartItem);
    void SetOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

    CTreeModel* Model() const { return m_model; }
    bool showingAll() const { return m_showingAll; }
    bool showTolvane() const { return m_showTolvane; }
    bool myMapsOnly() const { return m_myMapsOnly; }
    QString searchString() const { return m_searchString; }

    // Asks the store again (its views) or rebuilds; nothing while busy.
    void update_list();
    // Rebuilds the tree from what is at hand.
    void BuildTree();
    // The menu, as menuButtonClicked shows it (for its entries).
    void ShowMenu(VT_HWND at);

public slots:
    void clickedMapsOnDevice();
    void clickedMyOnlineMaps();
    void clickedTolvane();
    void clickedMapsAtView();
    void clickedMapsEverywhere();
    void clickedSearch(const QString& text);
    void itemSelected(const QModelIndex& index, QObject* item);
    void clickedItemButton(const QModelIndex& index, QObject* item);
    void menuButtonClicked(QQuickItem* btn);

signals:
    void filterChanged();

protected:
    void OnClose(int code) override;

private:
    // The chart item's view; null without one.
    CQuickChartView* View() const;
    void OpenDeviceMap(const std::string& path);
    void DownloadStoreMap(const std::string& file, VT_HWND at);
    void SetSortBy(int mode);
    void DeleteDuplicates(VT_HWND at);
    std::string OpenMapPath() const;

    CTreeModel* m_model = nullptr;
    CChartList* m_chartList = nullptr;
    // The chart item goes with its page (a page set switched).
    WatchedPointer<CDisplayViewQuickChart> m_chartItem;
    std::unique_ptr<COnlineMapList> m_onlineList;
    bool m_showFolders = false;
    CBounds m_viewBounds;
    CLocalFrame m_reference;
    std::function<void()> m_onClose;
    // The chart list's generation when the tree was built: its rows point
    // at entries of that generation.
    std::uint64_t m_treeGeneration = 0;
    bool m_showingAll = false;
    bool m_showTolvane = false;
    bool m_myMapsOnly = false;
    QString m_searchString;
    // Whether this dialog's store question holds the application busy.
    bool m_asking = false;
};

// Opens the map list of the chart item at the window; installed at start-up
// as the chart items' map list.
void InstallMapListDialog();
