/*
 * Paints a chart view and feeds it the input that QML reports. The view works in device pixels:
 * positions are multiplied by the pixel ratio on the way in, and the painter is scaled by its
 * inverse on the way out. A single touch runs from down through moves to up, beside a timer that
 * turns a resting finger into a right press. Input handlers fetch the view anew, as the item or
 * its view may have gone since the last event.
 */
#include "app/adaptors/QuickChartWindow.h"

#include "charts/drawing/ColouredIcon.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/QuickChartView.h"
#include "shell/DoneButton.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>

namespace {

double Squared(double value)
{
    return value * value;
}

} // namespace

CDVI_QuickChart_Window::CDVI_QuickChart_Window(QQuickItem* parent)
    : CPaintAdaptor_q(parent)
{
    // The QML file's touch and mouse areas take the input.
    setAcceptedMouseButtons(Qt::NoButton);
    // One shot, so a finger kept down gives a single right press.
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &CDVI_QuickChart_Window::OnTouchHeld);
}

void CDVI_QuickChart_Window::AttachChartItem(CDisplayViewQuickChart* item)
{
    m_item = item;
    AttachDisplayItem(item);
}

void CDVI_QuickChart_Window::ForgetDisplayItem()
{
    m_item = nullptr;
    CPaintAdaptor_q::ForgetDisplayItem();
}

CQuickChartView* CDVI_QuickChart_Window::View() const
{
    return m_item ? m_item->View() : nullptr;
}

bool CDVI_QuickChart_Window::gpsLockedOn() const
{
    const CQuickChartView* view = View();
    // Holds what the last read returned. When paint finds the view's lock different it queues the
    // signal, and the read that follows brings the two level again, which ends the signalling.
    m_gpsLockedOn = view && view->IsGPSLocked();
    return m_gpsLockedOn;
}

void CDVI_QuickChart_Window::SetScaleBar(double width, const std::string& label)
{
    m_scaleBarWidth = width;
    m_scaleBarText = QString::fromStdString(label);
    emit scaleBarChanged();
}

void CDVI_QuickChart_Window::TakeFocus()
{
    // Qt Quick sends keys to the item with active focus, so the chart's shortcuts work after the
    // user has touched or clicked it.
    forceActiveFocus(Qt::MouseFocusReason);
}

// The caller must have checked that View() is not null, as onClickedLockGPS and onKeyPressed do.
void CDVI_QuickChart_Window::LockOnGPS()
{
    TakeFocus();
    View()->SetGPSLock(GetHwnd(), true);
    emit gpsLockedOnChanged();
}

// Painting.

void CDVI_QuickChart_Window::paint(QPainter* painter)
{
    CQuickChartView* view = View();
    if (!view)
        return;
    double width = 0.0;
    double height = 0.0;
    GetSize(width, height);
    const double ratio = DevicePixelRatio();
    // The limits are squared so that drags can be compared without a square root: at ratio 2 the
    // touch limit is (15 * 2)^2 = 900. They are static, thus shared by all chart views, and
    // setting them at each paint picks up a changed ratio.
    CQuickChartView::SetDragThresholds(Squared(kMouseDragPixels * ratio), Squared(kTouchDragPixels * ratio));
    painter->save();
    // At ratio 2 a window 300 wide is drawn 600 wide at half scale, so it fills the window exactly
    // with one unit per device pixel.
    painter->scale(1.0 / ratio, 1.0 / ratio);
    m_item->Draw(*painter, width * ratio, height * ratio);
    DrawHighlightMarker(*painter, *view);
    painter->restore();
    // A pan or zoom may have ended the lock. QML hears of it after the
    // frame, not while the scene is being synchronised.
    if (view->IsGPSLocked() != m_gpsLockedOn)
        QMetaObject::invokeMethod(this, &CDVI_QuickChart_Window::gpsLockedOnChanged, Qt::QueuedConnection);
}

void CDVI_QuickChart_Window::DrawHighlightMarker(QPainter& painter, const CQuickChartView& view)
{
    const CGlobalLatLongHighlight& highlight = CurrentLatLongHighlight();
    double x = 0.0;
    double y = 0.0;
    if (m_marker.isNull() || !highlight.IsSet() || !view.LatLongToScreen(highlight.latitude, highlight.longitude, x, y))
        return;
    double markerWidth = 0.0;
    double markerHeight = 0.0;
    GetPixmapLogicalSize(m_marker, markerWidth, markerHeight);
    // Half the size is taken off so that the marker's centre lies on the position: one 16 wide at
    // x = 200 starts at 192.
    DrawPixmapAt(painter, static_cast<float>(x - markerWidth / 2), static_cast<float>(y - markerHeight / 2), m_marker);
}

void CDVI_QuickChart_Window::OnUpdate(CGlobalLatLongHighlight& highlight)
{
    if (!View())
        return;
    if (!highlight.IsSet()) {
        // Gone at the next paint.
        m_marker = QPixmap();
        return;
    }
    // Made when a highlight begins and reused while it moves; clearing the highlight drops it, and
    // an empty pixmap is what keeps the marker from being drawn.
    if (m_marker.isNull()) {
        bool tinted = false;
        m_marker = GetColouredIconPixmap("Dot.png", QColor(255, 0, 0, 255), tinted);
    }
    Invalidate();
}

// Input: window pixels times the device pixel ratio.

bool CDVI_QuickChart_Window::onPressed(int button, double mouse_x, double mouse_y)
{
    TakeFocus();
    CQuickChartView* view = View();
    if (!view)
        return false;
    const double ratio = DevicePixelRatio();
    switch (button) {
    case Qt::LeftButton:
        view->leftMouseDown(mouse_x * ratio, mouse_y * ratio);
        break;
    case Qt::RightButton:
    case Qt::TaskButton:
        view->rightMouseDown(mouse_x * ratio, mouse_y * ratio);
        break;
    case Qt::MiddleButton:
        view->middleMouseDown(mouse_x * ratio, mouse_y * ratio);
        break;
    // Other buttons do nothing in the view, yet the press still counts as taken.
    default:
        break;
    }
    return true;
}

void CDVI_QuickChart_Window::onReleased(int button, double, double)
{
    TakeFocus();
    CQuickChartView* view = View();
    if (!view)
        return;
    if (button == Qt::LeftButton)
        view->leftMouseUp();
    else if (button == Qt::RightButton || button == Qt::MiddleButton || button == Qt::TaskButton)
        view->otherMouseUp();
}

void CDVI_QuickChart_Window::onMouseDragged(double x, double y)
{
    if (CQuickChartView* view = View()) {
        const double ratio = DevicePixelRatio();
        view->onMouseDragged(x * ratio, y * ratio);
    }
}

void CDVI_QuickChart_Window::onMouseWheel(double delta, double x, double y)
{
    TakeFocus();
    if (CQuickChartView* view = View()) {
        const double ratio = DevicePixelRatio();
        // The cast cuts off fractions, so a delta between -1 and 1 arrives as 0.
        view->SmoothZoomAtPoint(static_cast<std::int32_t>(delta), x * ratio, y * ratio);
    }
}

void CDVI_QuickChart_Window::onScrollGesture(QPointF delta, bool inverted)
{
    TakeFocus();
    m_scrolling = true;
    if (CQuickChartView* view = View()) {
        // The sign carries the direction: at ratio 2 a delta of (3, -5) pans by (-6, 10), or by
        // (6, -10) when inverted.
        const double r = inverted ? DevicePixelRatio() : -DevicePixelRatio();
        double dx = r * delta.x();
        double dy = r * delta.y();
        view->Pan(dx, dy);
    }
}

void CDVI_QuickChart_Window::onSingleTouchDown(double x, double y)
{
    TakeFocus();
    m_scrolling = false;
    // Both points start out equal, so a finger that never moves is held where it went down.
    m_touchPressed = m_touchAt = QPointF(x, y);
    m_touchHeld = false;
    // Starting a timer that still runs restarts it, so the wait counts from this touch. The length
    // is the platform's own press-and-hold time.
    m_holdTimer.start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    if (CQuickChartView* view = View()) {
        const double ratio = DevicePixelRatio();
        view->onSingleTouchDown(x * ratio, y * ratio);
    }
}

void CDVI_QuickChart_Window::onSingleTouchMove(double x, double y)
{
    // A held finger has opened a menu: the chart stays as it is.
    if (m_touchHeld)
        return;
    m_touchAt = QPointF(x, y);
    const double ratio = DevicePixelRatio();
    const QPointF moved = (m_touchAt - m_touchPressed) * ratio;
    // Both sides are squared device pixels, measured from where the finger went down. At ratio 2 a
    // move of (9, 12) gives 18^2 + 24^2 = 900; with a limit of 900 that is not yet a drag and the
    // wait goes on. Once stopped, the timer stays off for this touch, even if the finger returns.
    if (QPointF::dotProduct(moved, moved) > CQuickChartView::TouchDragThreshold())
        m_holdTimer.stop();
    if (CQuickChartView* view = View())
        view->onSingleTouchMove(x * ratio, y * ratio);
}

void CDVI_QuickChart_Window::onSingleTouchUp()
{
    TakeFocus();
    m_holdTimer.stop();
    CQuickChartView* view = View();
    if (!view)
        return;
    // The view got a right press from OnTouchHeld, so the release has to match it; onSingleTouchUp
    // would report the end of an ordinary touch instead.
    if (m_touchHeld)
        view->otherMouseUp();
    else
        view->onSingleTouchUp();
    m_touchHeld = false;
}

// Where the finger rests now lies what it went down on, as the chart
// followed it.
void CDVI_QuickChart_Window::OnTouchHeld()
{
    if (CQuickChartView* view = View()) {
        // Set before the call, so a move delivered while rightMouseDown runs is already dropped.
        m_touchHeld = true;
        const double ratio = DevicePixelRatio();
        view->rightMouseDown(m_touchAt.x() * ratio, m_touchAt.y() * ratio);
    }
}

// Pinch distances are passed as they are: the view uses their ratio only.
void CDVI_QuickChart_Window::onPinchBegin(double x, double y, double dsq)
{
    TakeFocus();
    // A second finger ends the wait, or a slow pinch would turn into a right press.
    m_holdTimer.stop();
    if (CQuickChartView* view = View()) {
        const double ratio = DevicePixelRatio();
        view->onPinchBegin(x * ratio, y * ratio, dsq);
    }
}

void CDVI_QuickChart_Window::onPinchMove(double x, double y, double dsq)
{
    // Keeps a trackpad's two-finger scroll from zooming the chart while it pans.
    if (m_scrolling)
        return;
    if (CQuickChartView* view = View()) {
        const double ratio = DevicePixelRatio();
        view->onPinchMove(x * ratio, y * ratio, dsq);
    }
}

void CDVI_QuickChart_Window::onPinchEnd()
{
    m_scrolling = false;
    TakeFocus();
    if (CQuickChartView* view = View())
        view->onPinchEnd();
}

void CDVI_QuickChart_Window::onClickZoom(int delta)
{
    if (CQuickChartView* view = View())
        view->ZoomAtCentre(delta);
}

void CDVI_QuickChart_Window::onClickedAddMark()
{
    if (CQuickChartView* view = View())
        view->AddMarkAtCentre();
}

void CDVI_QuickChart_Window::onClickedMaps(QQuickItem* button)
{
    // A view implies an item, so m_item needs no check of its own below.
    if (!View())
        return;
    // The callback may run after this window has been deleted; the guarded pointer is null by then
    // and the focus call is skipped.
    const QPointer<CDVI_QuickChart_Window> self(this);
    m_item->ShowMapListDialog(VT_HWND { button ? button : static_cast<QQuickItem*>(this), 0.0, 0.0 }, [self] {
        if (self)
            self->TakeFocus();
    });
}

void CDVI_QuickChart_Window::onClickedLockGPS()
{
    if (View())
        LockOnGPS();
}

bool CDVI_QuickChart_Window::onKeyPressed(int key, bool autoRepeat)
{
    CQuickChartView* view = View();
    // Keys are left unused while the page is being arranged. The view is tested first, which also
    // makes m_item fit to use here.
    if (!view || (m_item->page && m_item->page->IsArranging()))
        return false;
    // Scaled so that a step looks the same on every screen: at ratio 1.5 it is 150 device pixels.
    const double pan = kKeyPanPixels * DevicePixelRatio();
    const auto panBy = [view](double dx, double dy) { view->Pan(dx, dy); };
    switch (key) {
    case Qt::Key_Plus:
    // Plus and equals share a key on many keyboards, as do minus and underscore, so zooming works
    // with or without Shift.
    case Qt::Key_Equal:
    case Qt::Key_VolumeUp:
        view->ZoomAtCentre(-1);
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
    case Qt::Key_VolumeDown:
        view->ZoomAtCentre(+1);
        return true;
    case Qt::Key_I:
        view->ChangeMapScale(-1);
        return true;
    case Qt::Key_O:
        view->ChangeMapScale(+1);
        return true;
    case Qt::Key_G:
    case Qt::Key_Home:
        LockOnGPS();
        return true;
    case Qt::Key_Left:
        panBy(pan, 0);
        return true;
    case Qt::Key_Right:
        panBy(-pan, 0);
        return true;
    case Qt::Key_Up:
        panBy(0, pan);
        return true;
    case Qt::Key_Down:
        panBy(0, -pan);
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        // They end an edit that has the Done button, else travel on.
        if (!HasDoneButtonAction())
            return false;
        if (!autoRepeat)
            RunDoneButtonAction();
        return true;
    default:
        return false;
    }
}
