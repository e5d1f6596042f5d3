#pragma once

#include "app/adaptors/ViewAdaptor.h"
#include "core/channels/Listener.h"
#include "core/units/Units.h"

#include <QRectF>
#include <QString>

// The page item: the window of a page (CDisplayView) while it shows it.
// "DisplayViewPage.qml" wraps it. The main window holds two and moves pages
// between them; a page attached to one lets the other go. On a change of
// the user's units the page's items are made again, so that they show
// their values in the new units.
class CDisplayViewPage : public CViewAdaptor_q, public Listener<CUnits> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool arranging READ arranging NOTIFY arrangingChanged)
    // Layout editing: the selected item's box (x, y, width, height; no
    // width without a selection), its lock and its kind's catalogue path.
    Q_PROPERTY(QRectF selection_box READ selectionBox NOTIFY selectionBoxChanged)
    Q_PROPERTY(bool selectedItemLocked READ selectedItemLocked NOTIFY selectionBoxChanged)
    Q_PROPERTY(QString selection_name READ selectionName NOTIFY selectionBoxChanged)
    // True unless the last pointer input was a mouse.
    Q_PROPERTY(bool touchInterface READ touchInterface NOTIFY selectionBoxChanged)

public:
    explicit CDisplayViewPage(QQuickItem* parent = nullptr);
    // Lets its page go, which hides it.
    ~CDisplayViewPage() override;

    // Shows the page in this item: lets the old page go, takes the screen's
    // resolution for the page's arrangement set, asks for the safe-area
    // insets and lays the page out for the item's size.
    void AttachPage(CDisplayView* page);
    // Lets the page go: the page is hidden and its items deleted.
    void DetachPage();
    CDisplayView* Page() const { return m_page; }

    // Takes the insets of the screen's unsafe border (notch, rounded
    // corners, system bars) that reach into this item from the platform;
    // on a desktop there are none.
    Q_INVOKABLE void setSafeAreaInsets();

    // True while the layout is being edited.
    bool arranging() const { return m_arranging; }

    QRectF selectionBox() const;
    bool selectedItemLocked() const;
    QString selectionName() const;
    bool touchInterface() const;

    // Pointer and keys while the layout is edited, in item pixels.
    Q_INVOKABLE void onMouseDown(double x, double y);
    Q_INVOKABLE void onMouseUp(double x, double y);
    Q_INVOKABLE void onMouseDragged(double x, double y);
    Q_INVOKABLE void rightMouseDown(double x, double y);
    Q_INVOKABLE void onMouseHold(double x, double y);
    // True when the page used the key.
    Q_INVOKABLE bool onKeyPressed(int key, int modifiers);

    // Called by the main window when the item has slid in.
    Q_INVOKABLE void animationFinished();

    void OnUpdate(CUnits& units) override;

    // Shows the page's editing state again.
    void Invalidate() override;
    void DetachView() override;

signals:
    void arrangingChanged();
    void selectionBoxChanged();
    // The item has slid in: its items may start what waits for the page to
    // stand still.
    void pageAnimationFinished();

private:
    CDisplayView* m_page = nullptr;
    bool m_arranging = false;
};
