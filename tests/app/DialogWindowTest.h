#pragma once

// A test of dialogs opened in the main window over one page: opening them,
// finding their parts by object name, typing, clicking and closing.

#include "app/dialogs/CreateDialog.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ostrel::test {

class DialogWindowTest : public ::testing::Test {
protected:
    static constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

    void SetUp() override
    {
        fixture = std::make_unique<MainWindowFixture>(kOnePage);
        ASSERT_TRUE(fixture->Resize(800, 600));
    }
    void TearDown() override { fixture.reset(); }

    template <class T> T* Open(const std::function<void(T&)>& initialise = {})
    {
        T* dialog = CreateDialog<T>(fixture->model->CurrentPageItem(), QPointF(), initialise);
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(WaitOpen(dialog));
        }
        return dialog;
    }

    // Closes through the frame, as its buttons do (0 accepts, else rejects).
    static void Close(CVTDialog* dialog, int code) { EXPECT_TRUE(CloseThroughFrame(dialog, code)); }

    // The items of the name under the dialog, in order; a repeater's items
    // are child items only, so the walk goes over those.
    static std::vector<QQuickItem*> Parts(QQuickItem* dialog, const char* name)
    {
        std::vector<QQuickItem*> parts;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String(name))
                parts.push_back(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(dialog);
        return parts;
    }

    template <class T = QQuickItem> static T* Part(QQuickItem* dialog, const char* name)
    {
        const std::vector<QQuickItem*> parts = Parts(dialog, name);
        T* part = parts.empty() ? nullptr : qobject_cast<T*>(parts.front());
        EXPECT_NE(part, nullptr) << name;
        return part;
    }

    void Click(QQuickItem* item)
    {
        QTest::mouseClick(fixture->window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    void Type(QQuickItem* field, const QString& text)
    {
        field->setProperty("text", text);
        field->forceActiveFocus();
    }

    std::unique_ptr<MainWindowFixture> fixture;
};

} // namespace ostrel::test
