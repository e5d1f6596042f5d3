/*
 * Takes a snapshot of a dialog's input as a flat list of values, from its own properties first,
 * then from the controls found by walking the item tree. The values carry no names, so two
 * snapshots compare by position.
 */
#include "app/dialogs/DialogFields.h"

#include "app/dialogs/VTDialog.h"

#include <QMetaProperty>
#include <QQuickItem>

namespace {

// The property of the control that holds what the user chose, or null for
// an item that is no input control.
const char* ChoiceOf(const QQuickItem& item)
{
    // Matched by class name with inheritance, so text fields and text areas built on these types
    // count too.
    if (item.inherits("QQuickTextInput") || item.inherits("QQuickTextEdit"))
        return item.property("readOnly").toBool() ? nullptr : "text";
    if (item.inherits("QQuickAbstractButton"))
        return item.property("checkable").toBool() ? "checked" : nullptr;
    if (item.inherits("QQuickComboBox"))
        return "currentIndex";
    if (item.inherits("QQuickSlider") || item.inherits("QQuickDial") || item.inherits("QQuickSpinBox"))
        return "value";
    return nullptr;
}

void ReadControls(const QQuickItem& item, QVariantList& fields)
{
    for (const QQuickItem* child : item.childItems()) {
        if (const char* choice = ChoiceOf(*child))
            fields.append(child->property(choice));
        ReadControls(*child, fields);
    }
}

} // namespace

QVariantList ReadDialogFields(const QQuickItem& dialog)
{
    QVariantList fields;
    const QMetaObject* meta = dialog.metaObject();
    // Starts past the properties CVTDialog declares or inherits; for CDlg_tcp_setup the first one
    // read is port.
    for (int i = CVTDialog::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        if (const QMetaProperty property = meta->property(i); property.isWritable())
            fields.append(property.read(&dialog));
    }
    ReadControls(dialog, fields);
    return fields;
}
