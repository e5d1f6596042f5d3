#pragma once

#include "app/adaptors/QuickItemWindow.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The window of a painted item: painting calls the item's Draw at the
// window's size. A right press opens the item's menu; windows of items with
// input of their own override onPressed and onPressAndHold.
class CPaintAdaptor_q : public QQuickPaintedItem, public CQuickItemWindow {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double safeAreaLeft READ safeAreaLeft NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaTop READ safeAreaTop NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaRight READ safeAreaRight NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaBottom READ safeAreaBottom NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaTopLeft READ safeAreaTopLeft NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaTopRight READ safeAreaTopRight NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaBottomLeft READ safeAreaBottomLeft NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaBottomRight READ safeAreaBottomRight NOTIFY safeAreaInsetsChanged)

public:
    explicit CPaintAdaptor_q(QQuickItem* parent = nullptr);

    // Links the painted item this window serves.
    void AttachDisplayItem(CDisplayView::CItemDraw* item);

    void paint(QPainter* painter) override;

    // Repaints the whole item.
    void Invalidate() override;
    void DetachView() override;

public slots:
    // A press of a mouse button (Qt's button code) at (x, y); true when it
    // was used. Only a right press is, and only when the menu has entries.
    virtual bool onPressed(int button, double x, double y);
    virtual void onPressAndHold(int button, double x, double y);

signals:
    void safeAreaInsetsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

    void ForgetDisplayItem() override;
    bool FollowsSafeArea() const override;
    void NotifyInsetsChanged() override;

    CDisplayView::CItemDraw* DisplayItem() const { return m_displayItem; }

private:
    CDisplayView::CItemDraw* m_displayItem = nullptr;
};
