#pragma once

#include "shell/TreeModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The tree model, which lives in the shell library without QML, as the
// module's type CTreeModel: menus and tree dialogs declare it in QML.
struct TreeModelRegistration {
    Q_GADGET
    QML_FOREIGN(CTreeModel)
    QML_NAMED_ELEMENT(CTreeModel)
};
