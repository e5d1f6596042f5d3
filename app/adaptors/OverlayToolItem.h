#pragma once

#include "overlays/base/OverlayToolItem.h"

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class COverlayTool;

// The floating item of a chart tool, made from "qrc:/OverlayTool.qml" over
// the chart window of the tool's view. QML shows the label, the button that
// opens the edited object's action sheet and the handle that drags the
// object, and moves the item while the handle is held. The buttons show
// unless the item was made after a mouse press. Positions are the chart
// window's (device-independent) pixels.
class COverlayToolItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY changed)
    Q_PROPERTY(bool showButtons READ showButtons NOTIFY changed)

public:
    explicit COverlayToolItem(QQuickItem* parent = nullptr);

    // The tool the button and the handle call; null once the tool went.
    void SetTool(COverlayTool* tool) { m_tool = tool; }

    QString label() const { return m_label; }
    bool locked() const { return m_locked; }
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);
    bool showButtons() const { return m_showButtons; }

    void componentComplete() override;

    // False when the label was that already.
    bool SetLabel(const QString& label);
    void SetLocked(bool locked);
    // Moves the item there, the position its moves are measured from.
    void MoveTo(double x, double y);

public slots:
    // The button: the tool opens the edited object's action sheet.
    void onClickPopup();
    // QML moved the item with the handle: unless locked, the tool drags its
    // object by the move, in device pixels.
    void onMoved();

signals:
    void changed();

private:
    COverlayTool* m_tool = nullptr;
    QString m_label;
    bool m_locked = false;
    bool m_dragging = false;
    bool m_showButtons;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
};

// The item of a tool in the chart window (the window handle's item), or
// null, with the reason in the log, when it cannot be made.
std::unique_ptr<IOverlayToolItem> CreateOverlayToolItemIn(VT_HWND window, COverlayTool& tool);

// Installs CreateOverlayToolItemIn as the chart tools' item factory.
void InstallOverlayToolItemFactory();
