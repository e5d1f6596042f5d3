#include "shell/TreeModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Whether a QML document makes an object; the engine's errors when not.
bool Creates(const QByteArray& document, std::string& errors)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(document, QUrl());
    const std::unique_ptr<QObject> object(component.create());
    errors = component.errorString().toStdString();
    return object != nullptr;
}

// The program's own module is there in any engine of a program that links
// the application library, in its one version.
TEST(QmlModule, TheProgramsModuleImportsInItsVersion)
{
    struct Case {
        const char* import;
        bool loads;
    };
    const Case cases[] = {
        { "import com.veltrope.vt 1.0", true },
        { "import com.veltrope.vt", true },
        { "import com.veltrope.vt 2.0", false },
        { "import com.veltrope.other 1.0", false },
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Creates(QByteArray("import QtQuick\n") + c.import + "\nItem {}\n", errors), c.loads)
            << c.import << ": " << errors;
    }
}

// The windows of display items and pages are types of the module; their
// bases are not.
TEST(QmlModule, TheDisplayAdaptorsAreTypesOfTheModule)
{
    struct Case {
        const char* type;
        bool creatable;
    };
    const Case cases[] = {
        { "CTextViewAdaptor", true },
        { "DisplayViewButton", true },
        { "CDisplayViewPage", true },
        { "CViewAdaptor_q", false },
        { "CPaintAdaptor_q", false },
        { "CDVI_ProfileWindow", true },
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Creates(QByteArray("import com.veltrope.vt 1.0\n") + c.type + " {}\n", errors), c.creatable)
            << c.type << ": " << errors;
    }
}

// The tree model of the shell library is a type of the module: menus and
// tree dialogs declare one and read its rows through the role names.
TEST(QmlModule, TheTreeModelIsATypeOfTheModule)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import com.veltrope.vt 1.0\n"
                      "CTreeModel { property real padding: extraPadding }\n",
        QUrl());
    const std::unique_ptr<QObject> object(component.create());
    auto* model = qobject_cast<CTreeModel*>(object.get());
    ASSERT_NE(model, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(model->property("padding").toDouble(), 8);

    model->root.AddChild("Units")->AddChild("Metric");
    model->rebuild();
    QQmlComponent reader(&engine);
    reader.setData("import QtQml\n"
                   "QtObject {\n"
                   "  property var model\n"
                   "  function textAt(row, parentRow) {\n"
                   "    return model.data(model.index(row, 0, model.index(parentRow, 0)), 256)\n"
                   "  }\n"
                   "}\n",
        QUrl());
    const std::unique_ptr<QObject> qml(reader.createWithInitialProperties({ { "model", QVariant::fromValue(model) } }));
    ASSERT_NE(qml, nullptr) << reader.errorString().toStdString();
    QVariant text;
    QMetaObject::invokeMethod(
        qml.get(), "textAt", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, 0), Q_ARG(QVariant, 0));
    EXPECT_EQ(text.toString(), QStringLiteral("Metric"));
}

} // namespace
