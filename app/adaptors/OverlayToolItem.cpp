/*
 * Joins a chart tool to its floating QML item and carries calls both ways. The tool's side holds
 * an owner object that passes labels, locks and moves on to the item through a guarded pointer,
 * since the chart window may delete the item first. The item's side turns clicks and handle moves
 * into calls on the tool, with moves scaled from window pixels to device pixels.
 */
#include "app/adaptors/OverlayToolItem.h"

#include "app/adaptors/ComponentCache.h"
#include "charts/drawing/DrawingHelpers.h"
#include "overlays/base/OverlayTool.h"
#include "shell/PointerInput.h"

#include <QPointer>

namespace {

const char* const kToolItem = "qrc:/OverlayTool.qml";

// The tool's side of the item. The item belongs to the chart window, so it
// goes with the window too; the owner going takes it off the screen and
// deletes it later, out of the event that may be running on it.
class OverlayToolItemOwner final : public IOverlayToolItem {
public:
    explicit OverlayToolItemOwner(COverlayToolItem& item)
        : m_item(&item)
    { }

    ~OverlayToolItemOwner() override
    {
        if (!m_item)
            return;
        // The tool link is cut first because deleteLater leaves the item alive until the event
        // loop runs; a late click or move then finds a null tool and does nothing.
        m_item->SetTool(nullptr);
        m_item->setParentItem(nullptr);
        m_item->deleteLater();
    }

    bool SetLabel(const std::string& label) override
    {
        if (label == m_label)
            return false;
        // Kept here as well as in the item, so Label() and the comparison above still work once
        // the item has gone.
        m_label = label;
        if (m_item)
            m_item->SetLabel(QString::fromStdString(label));
        return true;
    }

    const std::string& Label() const override { return m_label; }

    void SetLocked(bool locked) override
    {
        if (m_item)
            m_item->SetLocked(locked);
    }

    bool IsDragging() const override { return m_item && m_item->dragging(); }
    double Width() const override { return m_item ? m_item->width() : 0.0; }

    void MoveTo(double x, double y) override
    {
        if (m_item)
            m_item->MoveTo(x, y);
    }

    // The leading :: is needed: without it the name would mean this method, which would call
    // itself without end.
    double DevicePixelRatio() const override { return ::DevicePixelRatio(); }

private:
    QPointer<COverlayToolItem> m_item;
    std::string m_label;
};

} // namespace

COverlayToolItem::COverlayToolItem(QQuickItem* parent)
    : QQuickItem(parent)
    , m_showButtons(!IsMouseInput())
{ }

void COverlayToolItem::componentComplete()
{
    QQuickItem::componentComplete();
    // Where QML put it first.
    m_lastX = x();
    m_lastY = y();
}

void COverlayToolItem::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    emit changed();
}

bool COverlayToolItem::SetLabel(const QString& label)
{
    if (label == m_label)
        return false;
    m_label = label;
    emit changed();
    return true;
}

void COverlayToolItem::SetLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    emit changed();
}

void COverlayToolItem::MoveTo(double x, double y)
{
    setPosition(QPointF(x, y));
    // The reference point moves with the item, so the next onMoved measures only what the handle
    // adds.
    m_lastX = x;
    m_lastY = y;
}

void COverlayToolItem::onClickPopup()
{
    if (m_tool)
        m_tool->OpenActionSheet();
}

void COverlayToolItem::onMoved()
{
    const double dx = x() - m_lastX;
    const double dy = y() - m_lastY;
    if (!m_locked && m_tool) {
        const double ratio = DevicePixelRatio();
        m_tool->Drag(dx * ratio, dy * ratio);
    }
    // Advanced even when locked or without a tool; otherwise the moves made meanwhile would reach
    // the object in one jump later. From 100 to 110 at ratio 2 the tool gets 20, and the reference
    // becomes 110.
    m_lastX += dx;
    m_lastY += dy;
}

std::unique_ptr<IOverlayToolItem> CreateOverlayToolItemIn(VT_HWND window, COverlayTool& tool)
{
    auto* chartWindow = qobject_cast<QQuickItem*>(window.item);
    if (!chartWindow) {
        qWarning("A chart tool's item needs a chart window");
        return nullptr;
    }
    COverlayToolItem* item = CreateItemFromQml<COverlayToolItem>(
        QLatin1String(kToolItem), *chartWindow, [&tool](COverlayToolItem& made) { made.SetTool(&tool); });
    if (!item)
        return nullptr;
    // The QObject parent makes the chart window delete the item, which in turn clears the owner's
    // QPointer.
    item->setParent(chartWindow);
    return std::make_unique<OverlayToolItemOwner>(*item);
}

void InstallOverlayToolItemFactory()
{
    SetOverlayToolItemFactory(CreateOverlayToolItemIn);
}
