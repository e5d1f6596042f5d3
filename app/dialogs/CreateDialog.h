#pragma once

#include "app/dialogs/VTDialog.h"
#include "shell/MainWindowHooks.h"
#include "shell/VtHwnd.h"

#include <QPointF>

#include <functional>

class QQmlComponent;

// Making a dialog:
//
//     auto* dialog = CreateDialog<CMyDialog>(item, QPointF(x, y), [&](CMyDialog& d) {
//         d.field = ...;          // the fields the QML shows
//         d.onDone = callback;    // what OnClose calls
//     });
//
// T derives from CVTDialog and names its QML file in
// `static constexpr const char* kUrl` (e.g. "qrc:/MessageBox.qml"), whose
// root is a T. The dialog grows from the point of the item (in the item's
// coordinates; (0, 0) is the item's centre), in the "dlgParent" item of the
// item's window, from the engine's cached component of the file. The
// initialisation runs before the QML's bindings are first evaluated. Then
// the dialog is placed (DialogPlacement.h), expands, and its "dlgFocusScope"
// (else "dlgParent") takes the focus.
//
// Null, and nothing shown, without an item, when the component has errors
// (logged), its root is not a T, or the item's window has no "dlgParent";
// an object already begun is then deleted (and so uncounted) before the
// call returns.
template <class T> T* CreateDialog(QQuickItem* parentItem, QPointF origin, const std::function<void(T&)>& initialise);

// The same at the handle's item and point; a handle without an item gives
// the centre of the main window's parent item.
template <class T> T* CreateDialog(VT_HWND owner, const std::function<void(T&)>& initialise)
{
    if (!owner.item)
        owner = VT_HWND { MainWindowParentItem(), 0.0, 0.0 };
    return CreateDialog<T>(qobject_cast<QQuickItem*>(owner.item), QPointF(owner.x, owner.y), initialise);
}

namespace dialogs_detail {

// A dialog object begun from the engine's component of the URL, not yet
// complete; null when the component cannot make one.
QObject* BeginDialog(QQuickItem& parentItem, const char* url, QQmlComponent*& component);
// Completes and deletes a begun object that cannot become a dialog.
void DiscardDialog(QObject* object, QQmlComponent& component);
// Steps from naming the dialog to giving it the focus, around the
// initialisation; false (the dialog discarded) when the window has no
// "dlgParent".
bool FinishDialog(CVTDialog& dialog, const char* url, QQuickItem& parentItem, QPointF origin, QQmlComponent& component,
    const std::function<void()>& initialise);

} // namespace dialogs_detail

template <class T> T* CreateDialog(QQuickItem* parentItem, QPointF origin, const std::function<void(T&)>& initialise)
{
    if (!parentItem)
        return nullptr;
    QQmlComponent* component = nullptr;
    QObject* object = dialogs_detail::BeginDialog(*parentItem, T::kUrl, component);
    if (!object)
        return nullptr;
    T* dialog = qobject_cast<T*>(object);
    if (!dialog) {
        dialogs_detail::DiscardDialog(object, *component);
        return nullptr;
    }
    const bool made = dialogs_detail::FinishDialog(*dialog, T::kUrl, *parentItem, origin, *component, [&] {
        if (initialise)
            initialise(*dialog);
    });
    return made ? dialog : nullptr;
}
