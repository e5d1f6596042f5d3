#pragma once

#include "shell/ActionSheetMenu.h"
#include "shell/TreeModel.h"

#include <QModelIndex>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

// A menu shown as a pop-up: the root of "qrc:/VTPopupMenu.qml", which holds
// a CTreeModel and builds a cascading menu from it once complete. The
// pop-up owns the menu it shows; the entries move into the model's root.
// Choosing an entry runs it; closing the menu, chosen or not, runs the
// menu's close callback and deletes the pop-up, and with it the menu and
// the entries. It counts as an open dialog while it exists.
class CVTPopupMenu : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double itemPadding READ itemPadding WRITE setItemPadding NOTIFY itemPaddingChanged)
    Q_PROPERTY(CTreeModel* model READ model NOTIFY model_changed)

public:
    static constexpr const char* kUrl = "qrc:/VTPopupMenu.qml";

    // Counts the pop-up as open; the entries get more room for fingers
    // when the last input was a touch.
    explicit CVTPopupMenu(QQuickItem* parentItem = nullptr);
    // Counts it as closed.
    ~CVTPopupMenu() override;

    // Takes the menu over and hands its entries to the CTreeModel inside
    // the pop-up. False, the menu kept, when the pop-up holds no model.
    bool TakeMenu(std::unique_ptr<CActionSheetMenu>& menu);

    double itemPadding() const { return m_itemPadding; }
    void setItemPadding(double padding);
    CTreeModel* model() const { return m_model; }

    // The entry at the model's index runs; a submenu does nothing.
    Q_INVOKABLE void itemTriggered(const QModelIndex& index);
    // Runs the menu's close callback and deletes the pop-up later.
    Q_INVOKABLE void closeMenu();

signals:
    void itemPaddingChanged();
    void model_changed();

private:
    std::unique_ptr<CActionSheetMenu> m_menu;
    CTreeModel* m_model = nullptr;
    double m_itemPadding;
};

// Shows the menus of CMenuTree::ShowPopup as CVTPopupMenu pop-ups while it
// lives: at the handle's point of its item, or, for the point (0, 0), at
// the mouse cursor (after mouse input) or the item's centre (after touch),
// kept off the page's unsafe border. A handle without an item, or with one
// outside any window, shows at the main window's parent item. A menu that
// cannot be shown is dropped, which runs its close callback.
class PopupMenus {
public:
    PopupMenus();
    ~PopupMenus();

    PopupMenus(const PopupMenus&) = delete;
    PopupMenus& operator=(const PopupMenus&) = delete;
};
