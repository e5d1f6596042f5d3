#pragma once

#include "app/adaptors/QuickItemWindow.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The base of the QML items that are windows of display items, and of the
// page item. It knows the display item it serves (none for a page, and
// none after DestroyWindow, so that late input reaches nothing).
class CViewAdaptor_q : public QQuickItem, public CQuickItemWindow {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool interactive READ interactive NOTIFY interactiveChanged)
    Q_PROPERTY(bool placed READ placed NOTIFY placedChanged)
    Q_PROPERTY(double safeAreaLeft READ safeAreaLeft NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaTop READ safeAreaTop NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaRight READ safeAreaRight NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaBottom READ safeAreaBottom NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaTopLeft READ safeAreaTopLeft NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaTopRight READ safeAreaTopRight NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaBottomLeft READ safeAreaBottomLeft NOTIFY safeAreaInsetsChanged)
    Q_PROPERTY(double safeAreaBottomRight READ safeAreaBottomRight NOTIFY safeAreaInsetsChanged)

public:
    explicit CViewAdaptor_q(QQuickItem* parent = nullptr);
    ~CViewAdaptor_q() override;

    // Links the display item this window serves.
    void AttachDisplayItem(CDisplayView::CItem* item);
    CDisplayView::CItem* DisplayItem() const { return m_displayItem; }

    // True while a display item created interactive is attached.
    bool interactive() const;

    // True once the page gave the window its place: the QML item shows its
    // texts from then on, so that they are laid out once, at their size.
    bool placed() const { return m_placed; }

    // Stores new insets when any of them differs, and tells QML.
    void SetInsets(const ScreenInsets& newInsets);

    // A right click or long press at (x, y): the item's menu, with the
    // position truncated to whole pixels. True when the menu has entries.
    Q_INVOKABLE bool onRightClick(double x, double y);

    // QML items redraw themselves.
    void Invalidate() override;
    // Only a page has a view to let go.
    void DetachView() override;

signals:
    void interactiveChanged();
    void placedChanged();
    void safeAreaInsetsChanged();

protected:
    void ForgetDisplayItem() override;
    bool FollowsSafeArea() const override;
    void NotifyInsetsChanged() override;
    void NotifyPlaced() override;

private:
    CDisplayView::CItem* m_displayItem = nullptr;
    bool m_placed = false;
};

// A window coordinate as whole pixels toward zero; 0 for one that is not a
// number, and clamped to the int range.
int TruncatedPixel(double coordinate);
