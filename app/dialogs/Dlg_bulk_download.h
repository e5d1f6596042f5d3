#pragma once

#include "app/dialogs/VTDialog.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <string>

class CDlg_map_details;

// The bulk download of a chunked map, "qrc:/Dlg_bulk_download.qml": it
// points at the route operations, and offers the download of the whole map
// unless the map's flags forbid it.
class CDlg_bulk_download : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool downloadWholeMapVisible READ downloadWholeMapVisible CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/Dlg_bulk_download.qml";
    // The flag of a map that cannot be downloaded whole.
    static constexpr std::uint32_t kNoWholeDownload = 0x40;

    explicit CDlg_bulk_download(QQuickItem* parent = nullptr);

    void init(CDlg_map_details* details, std::string mapPath);

    bool downloadWholeMapVisible() const;

    // After the whole-map download of the map: when it ran to its end, marks
    // the map's entry and closes this dialog, the details and the map list;
    // otherwise all stay (the download reported why).
    void OnWholeMapDownloaded(bool ok);

public slots:
    void downloadWholeMap(QQuickItem* item);

private:
    QPointer<CDlg_map_details> m_details;
    std::string m_mapPath;
};
