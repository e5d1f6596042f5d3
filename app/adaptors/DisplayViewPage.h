#pragma once

#include "app/adaptors/ViewAdaptor.h"
#include "core/channels/Listener.h"
#include "core/units/Units.h"

// The page item: the window of a page (CDisplayView) while it shows it.
// "DisplayViewPage.qml" wraps it. The main window holds two and moves pages
// between them; a page attached to one lets the other go. On a change of
// the user's units the page's items are made again, so that they show
// their values in the new units.
class CDisplayViewPage : public CViewAdaptor_q, public Listener<CUnits> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool arranging READ arranging NOTIFY arrangingChanged)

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

    // Called by the main window when the item has slid in.
    Q_INVOKABLE void animationFinished();

    void OnUpdate(CUnits& units) override;

    // Shows the page's editing state again.
    void Invalidate() override;
    void DetachView() override;

signals:
    void arrangingChanged();
    // The item has slid in: its items may start what waits for the page to
    // stand still.
    void pageAnimationFinished();

private:
    CDisplayView* m_page = nullptr;
    bool m_arranging = false;
};
