#pragma once

#include "app/adaptors/PaintAdaptor.h"
#include "core/channels/Listener.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "overlays/base/LatLongHighlight.h"

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <string>

class CQuickChartView;

// The window of a chart item, made from "qrc:/DVI_QuickChart.qml", which
// turns the user's touches, presses, wheel turns and keys into the calls
// below. A finger held still for the press-and-hold time is a right press
// where it rests, and lifting it then is no tap. Positions arrive in window
// pixels and reach the chart view times the screen's device pixel ratio;
// painting draws the view in device pixels through a painter scaled by the
// inverse ratio, then the red marker at the position a profile highlights.
// The window may outlive its item for a moment (it is deleted later):
// without an item, or while the item has no view, every call does nothing.
//
// User-interface thread only: the program renders with Qt Quick's basic
// render loop, so painting runs there too.
class CDVI_QuickChart_Window : public CPaintAdaptor_q,
                               public CDisplayViewQuickChart::IChartWindow,
                               private Listener<CGlobalLatLongHighlight> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool gpsLockedOn READ gpsLockedOn NOTIFY gpsLockedOnChanged)
    Q_PROPERTY(double scaleBarWidth READ scaleBarWidth NOTIFY scaleBarChanged)
    Q_PROPERTY(QString scaleBarText READ scaleBarText NOTIFY scaleBarChanged)

public:
    static constexpr double kMouseDragPixels = 9.0;
    static constexpr double kTouchDragPixels = 15.0;
    // Arrow keys pan by this many window pixels.
    static constexpr double kKeyPanPixels = 100.0;

    explicit CDVI_QuickChart_Window(QQuickItem* parent = nullptr);

    // Links the chart item this window serves.
    void AttachChartItem(CDisplayViewQuickChart* item);
    CDisplayViewQuickChart* ChartItem() const { return m_item; }

    // The view's GPS lock, which the getter also caches: a paint that finds
    // the lock changed tells QML.
    bool gpsLockedOn() const;
    double scaleBarWidth() const { return m_scaleBarWidth; }
    QString scaleBarText() const { return m_scaleBarText; }
    bool HasHighlightMarker() const { return !m_marker.isNull(); }

    void paint(QPainter* painter) override;

    void SetScaleBar(double width, const std::string& label) override;
    double ScaleBarWidth() const override { return m_scaleBarWidth; }

public slots:
    // Mouse buttons by Qt's codes: left, right or task (both open what lies
    // under the pointer), middle. True when the item has a view.
    bool onPressed(int button, double mouse_x, double mouse_y) override;
    void onReleased(int button, double mouse_x, double mouse_y);
    void onMouseDragged(double x, double y);
    // A wheel turn in eighths of a degree: one zoom step about the point.
    void onMouseWheel(double delta, double x, double y);
    // A pan by a trackpad's scroll: by the delta when inverted, else against it.
    void onScrollGesture(QPointF delta, bool inverted);
    void onSingleTouchDown(double x, double y);
    void onSingleTouchMove(double x, double y);
    void onSingleTouchUp();
    // Two fingers: their centre and squared distance (window pixels).
    void onPinchBegin(double x, double y, double dsq);
    void onPinchMove(double x, double y, double dsq);
    void onPinchEnd();
    // -1 zooms in, +1 out.
    void onClickZoom(int delta);
    void onClickedAddMark();
    // The maps button (or "M"): the map list, growing from the button.
    void onClickedMaps(QQuickItem* button);
    void onClickedLockGPS();
    // A key by Qt's code; true when it was used. The repeat of a key that
    // ends an edit is taken without ending anything more.
    bool onKeyPressed(int key, bool autoRepeat = false);

signals:
    void gpsLockedOnChanged();
    void scaleBarChanged();

protected:
    void ForgetDisplayItem() override;

private:
    void OnUpdate(CGlobalLatLongHighlight& highlight) override;

    // The item's chart view; null without an item or while it has none.
    CQuickChartView* View() const;
    void TakeFocus();
    void LockOnGPS();
    void DrawHighlightMarker(QPainter& painter, const CQuickChartView& view);
    // The finger has rested for the press-and-hold time.
    void OnTouchHeld();

    CDisplayViewQuickChart* m_item = nullptr;
    mutable bool m_gpsLockedOn = false;
    // Set by a trackpad scroll; pinches wait until a touch or pinch end.
    bool m_scrolling = false;
    double m_scaleBarWidth = 0.0;
    QString m_scaleBarText;
    QPixmap m_marker;
    // One finger down: where it went down and where it is (window pixels),
    // the wait for a press and hold, and whether it was one.
    QPointF m_touchPressed;
    QPointF m_touchAt;
    QTimer m_holdTimer;
    bool m_touchHeld = false;
};
