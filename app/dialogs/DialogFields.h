#pragma once

#include <QVariantList>

class QQuickItem;

// What the user can change in a dialog, read in the order of its item tree:
// the dialog's own writable properties (the choices a picker keeps as they
// are made), the text of every editable text field and area, the state of
// every checkable button, the choice of every combo box and the value of
// every slider, dial and spin box. Two readings of one dialog differ once
// any of them changed.
QVariantList ReadDialogFields(const QQuickItem& dialog);
