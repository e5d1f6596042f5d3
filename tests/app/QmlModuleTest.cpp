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
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Creates(QByteArray("import com.veltrope.vt 1.0\n") + c.type + " {}\n", errors), c.creatable)
            << c.type << ": " << errors;
    }
}

} // namespace
