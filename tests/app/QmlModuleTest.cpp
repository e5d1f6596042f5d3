#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

namespace {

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
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\n") + c.import + "\nItem {}\n", QUrl());
        const std::unique_ptr<QObject> item(component.create());
        EXPECT_EQ(item != nullptr, c.loads) << c.import << ": " << component.errorString().toStdString();
    }
}

} // namespace
