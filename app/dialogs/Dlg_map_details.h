#pragma once

#include "app/dialogs/VTDialog.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

class CChartOutline;
class CDlg_map_list;
class CQuickChart;

// The details of the maps of a map list row, "qrc:/Dlg_map_details.qml":
// name, type and header of the first, where it lies, what all of them take
// on the device; deletes them, outlines the downloaded chunks of a chunked
// map on the chart until Done, or opens the bulk download. The maps are
// kept by path and looked up in the chart list on every use, since a
// rescan frees the list's entries.
class CDlg_map_details : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString details READ details NOTIFY mapsChanged)
    Q_PROPERTY(QString sizeOnDisk READ sizeOnDisk NOTIFY mapsChanged)
    Q_PROPERTY(QString path READ path NOTIFY mapsChanged)
    Q_PROPERTY(bool bulkDownloadVisible READ chunkStatusVisible NOTIFY mapsChanged)
    Q_PROPERTY(bool chunkStatusVisible READ chunkStatusVisible NOTIFY mapsChanged)
    Q_PROPERTY(bool deleteVisible READ deleteVisible CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_map_details.qml";
    static constexpr const char* kOutlinesShown = "Chunk outlines are shown on the map.\nPress Done to clear.";

    explicit CDlg_map_details(QQuickItem* parent = nullptr);

    // The chart files of the maps, the first one shown, and the map list
    // that opened the details.
    void init(std::vector<std::string> paths, CDlg_map_list* owner);

    QString details() const;
    QString sizeOnDisk() const;
    QString path() const;
    // One chunked map.
    bool chunkStatusVisible() const;
    bool deleteVisible() const { return true; }

    // The shown map's entry; null once deleted or gone from the list.
    CChartOutline* Map() const;
    CDlg_map_list* Owner() const { return m_owner; }
    // Closes the details and the map list, growing back into the list's origin.
    void CloseWithList();

public slots:
    void showChunks();
    void bulkDownload(QQuickItem* item);
    void deleteMaps(QQuickItem* item);

signals:
    void mapsChanged();

private:
    void ShowChunksOf(CQuickChart& chart);

    std::vector<std::string> m_paths;
    QPointer<CDlg_map_list> m_owner;
};

// Draws an outline track for each run of downloaded chunks of a row (green,
// "Chunk info") and for each chunk partly downloaded (blue, "Chunk info:
// partly downloaded"), not synced and never saved; returns how many.
int AddChunkOutlineTracks(CQuickChart& chart);
// The Done button's action after AddChunkOutlineTracks: clears the status
// text, deletes the outline tracks and purges the track list.
void ClearChunkOutlineTracks();
