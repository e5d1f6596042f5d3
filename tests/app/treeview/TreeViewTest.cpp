// "CustomTreeView.qml" in a window of the real QML engine, offscreen, over a
// model with the slots and signals of the program's tree model: clicks,
// keys and scrolling as the user meets them.

#include "app/Startup.h"
#include "app/treeview/TreeViewTemplate.h"
#include "tests/app/treeview/TreeTestModel.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ostrel::test::LogCapture;
using ostrel::test::TreeTestModel;
using ostrel::test::WaitUntil;
using Calls = std::vector<std::string>;

constexpr int kViewHeight = 300;

// The tree view filling a window of 300 x 300 over the model.
class TreeViewWindow {
public:
    explicit TreeViewWindow(TreeTestModel& model)
    {
        UseBasicRenderLoop();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nCustomTreeView {}\n", QUrl(QStringLiteral("qrc:/tree_view_test.qml")));
        view.reset(qobject_cast<CTreeViewTemplate*>(component.create()));
        if (!view)
            throw std::runtime_error(component.errorString().toStdString());
        window.resize(300, kViewHeight);
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(300, kViewHeight));
        view->setProperty("model", QVariant::fromValue<QObject*>(&model));
        window.show();
        window.requestActivate();
        if (!WaitUntil([this] { return window.isExposed() && view->hasActiveFocus() && Row(0); }))
            throw std::runtime_error("the tree view shows no row");
    }

    ~TreeViewWindow()
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TreeViewWindow(const TreeViewWindow&) = delete;
    TreeViewWindow& operator=(const TreeViewWindow&) = delete;

    // The delegate item of a flat row, null when not loaded.
    QQuickItem* Row(int row) const { return view->itemAtCell(QPoint(0, row)); }

    // The centre of a row in the window.
    QPoint Centre(int row) const
    {
        QQuickItem* item = Row(row);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    int CurrentRow() const { return view->currentIndex().row(); }

    void Key(Qt::Key key) { QTest::keyClick(&window, key); }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<CTreeViewTemplate> view;
};

class TreeView : public ::testing::Test {
protected:
    // Branch "A" with leaves "a1" and "a2", then leaves "b" and "c".
    void SetUp() override
    {
        QStandardItem* a = TreeTestModel::Row("A");
        a->appendRows({ TreeTestModel::Row("a1"), TreeTestModel::Row("a2") });
        for (QStandardItem* row : { a, TreeTestModel::Row("b"), TreeTestModel::Row("c") })
            model.appendRow(row);
    }

    // Leaves "0" to "count - 1".
    void FillLeaves(int count)
    {
        model.clear();
        for (int i = 0; i < count; ++i)
            model.appendRow(TreeTestModel::Row(QString::number(i)));
    }

    TreeTestModel model;
};

TEST_F(TreeView, ClicksReachTheModel)
{
    TreeViewWindow tree(model);
    ASSERT_EQ(tree.view->rows(), 3);

    // A branch toggles and reports its state; the delegate learns it.
    QTest::mouseClick(&tree.window, Qt::LeftButton, {}, tree.Centre(0));
    EXPECT_EQ(model.calls, (Calls { "onExpanded A true" }));
    ASSERT_TRUE(WaitUntil([&] { return tree.view->rows() == 5 && tree.Row(1); }));
    EXPECT_TRUE(tree.Row(0)->property("isExpanded").toBool());
    EXPECT_EQ(tree.Row(1)->property("depth").toInt(), 1);
    EXPECT_EQ(tree.CurrentRow(), 0);

    // A leaf is clicked as a whole row.
    model.calls.clear();
    QTest::mouseClick(&tree.window, Qt::LeftButton, {}, tree.Centre(2));
    EXPECT_EQ(model.calls, (Calls { "clickedItem a2" }));
    EXPECT_EQ(tree.CurrentRow(), 2);

    // Press and hold is the right click.
    model.calls.clear();
    QTest::mousePress(&tree.window, Qt::LeftButton, {}, tree.Centre(3));
    EXPECT_TRUE(WaitUntil(
        [&] { return !model.calls.empty(); }, 2 * QGuiApplication::styleHints()->mousePressAndHoldInterval() + 1000));
    QTest::mouseRelease(&tree.window, Qt::LeftButton, {}, tree.Centre(3));
    EXPECT_EQ(model.calls, (Calls { "rightClickedItem b" }));
    EXPECT_EQ(tree.CurrentRow(), 3);

    model.calls.clear();
    QTest::mouseClick(&tree.window, Qt::RightButton, {}, tree.Centre(4));
    EXPECT_EQ(model.calls, (Calls { "rightClickedItem c" }));
}

TEST_F(TreeView, CheckBoxesAndRowButtonsReportTheirRow)
{
    struct Case {
        int state;
        const char* call;
    };
    const Case cases[] = {
        { Qt::Unchecked, "onCheckedItem b 2" },
        { Qt::PartiallyChecked, "onCheckedItem b 2" },
        { Qt::Checked, "onCheckedItem b 0" },
    };
    QStandardItem* b = model.itemFromIndex(model.Find("b"));
    b->setData(true, TreeTestModel::Checkbox);
    b->setData(QStringLiteral("qrc:/checkmark.svg"), TreeTestModel::Button);
    TreeViewWindow tree(model);
    for (const Case& c : cases) {
        b->setData(c.state, TreeTestModel::CheckedState);
        model.calls.clear();
        auto* checkBox = tree.Row(1)->findChild<QQuickItem*>(QStringLiteral("rowCheckBox"));
        ASSERT_NE(checkBox, nullptr);
        EXPECT_EQ(checkBox->property("checkState").toInt(), c.state);
        const QPointF centre = checkBox->mapToScene(QPointF(checkBox->width() / 2, checkBox->height() / 2));
        QTest::mouseClick(&tree.window, Qt::LeftButton, {}, centre.toPoint());
        EXPECT_EQ(model.calls, Calls { c.call }) << c.state;
    }

    model.calls.clear();
    auto* button = tree.Row(1)->findChild<QQuickItem*>(QStringLiteral("rowButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(&tree.window, Qt::LeftButton, {},
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(model.calls, Calls { "clickedItemButton b" });
    EXPECT_EQ(tree.CurrentRow(), 1);
    // Rows without them have none.
    EXPECT_EQ(tree.Row(2)->findChild<QQuickItem*>(QStringLiteral("rowCheckBox")), nullptr);
}

TEST_F(TreeView, TheCurrentIndexFollowsItsItem)
{
    TreeViewWindow tree(model);
    // A row the source moves down.
    tree.view->setCurrentModelIndex(model.Find("b"));
    ASSERT_EQ(tree.CurrentRow(), 1);
    int* moved = ostrel::test::CountEmissions(tree.view.get(), &CTreeViewTemplate::currentModelIndexChanged);
    model.insertRow(0, TreeTestModel::Row("new"));
    EXPECT_TRUE(WaitUntil([&] { return *moved == 1; }));
    EXPECT_EQ(tree.CurrentRow(), 2);
    EXPECT_TRUE(WaitUntil([&] { return tree.view->currentItem() == tree.Row(2) && tree.Row(2); }));

    // A row under a collapsed branch is current without an item.
    tree.view->setCurrentModelIndex(model.Find("a2"));
    EXPECT_FALSE(tree.view->currentIndex().isValid());
    EXPECT_EQ(tree.view->currentItem(), nullptr);
    tree.view->expand(1);
    EXPECT_TRUE(WaitUntil([&] { return tree.view->currentItem() == tree.Row(3) && tree.Row(3); }));
    tree.view->collapse(1);
    EXPECT_TRUE(WaitUntil([&] { return tree.view->currentItem() == nullptr; }));
    EXPECT_EQ(tree.view->currentModelIndex(), model.Find("a2"));
}

TEST_F(TreeView, SpaceChecksAndReturnExpands)
{
    TreeViewWindow tree(model);
    // The model makes the branch current.
    emit model.setCurrentItem(model.Find("A"));
    ASSERT_EQ(tree.CurrentRow(), 0);

    tree.Key(Qt::Key_Space);
    EXPECT_EQ(model.calls, (Calls { "onToggleCheckstate A" }));
    EXPECT_FALSE(tree.view->isExpanded(0));

    tree.Key(Qt::Key_Return);
    EXPECT_TRUE(tree.view->isExpanded(0));
    tree.Key(Qt::Key_Return); // expanded already: nothing
    tree.Key(Qt::Key_Down);
    tree.Key(Qt::Key_Return);
    EXPECT_EQ(model.calls, (Calls { "onToggleCheckstate A", "onExpanded A true", "clickedItem a1" }));
    EXPECT_EQ(tree.CurrentRow(), 1);
}

TEST_F(TreeView, AFlickKeepsTheCurrentRow)
{
    FillLeaves(60);
    TreeViewWindow tree(model);
    tree.view->setCurrentModelIndex(model.Find("2"));
    model.calls.clear();

    QPoint at = tree.Centre(5);
    QTest::mousePress(&tree.window, Qt::LeftButton, {}, at);
    for (int step = 0; step < 10; ++step) {
        at.ry() -= 15;
        QTest::mouseMove(&tree.window, at, 16);
    }
    QTest::mouseRelease(&tree.window, Qt::LeftButton, {}, at, 16);

    EXPECT_GT(tree.view->contentY(), 0.0);
    EXPECT_EQ(tree.CurrentRow(), 2);
    EXPECT_EQ(model.calls, Calls {});
}

TEST_F(TreeView, EndAndPageDownStopBelowTheLastRowOrAtTheTop)
{
    struct Case {
        int rows;
        Qt::Key key;
        bool atTop; // else 150 pixels below the last row
    };
    const Case cases[] = {
        { 60, Qt::Key_End, false },
        { 6, Qt::Key_End, true }, // shorter than the view
        { 6, Qt::Key_PageDown, true },
    };
    for (const Case& c : cases) {
        FillLeaves(c.rows);
        TreeViewWindow tree(model);
        const qreal contentHeight = tree.view->contentHeight();
        ASSERT_EQ(contentHeight > kViewHeight, !c.atTop) << c.rows;
        tree.Key(c.key);
        EXPECT_DOUBLE_EQ(tree.view->contentY(), c.atTop ? 0.0 : 150 + contentHeight - kViewHeight)
            << c.rows << " rows, key " << c.key;
    }

    // Page Down on a long list moves by the view's height less 40, down
    // to the same place as End.
    FillLeaves(60);
    TreeViewWindow tree(model);
    tree.Key(Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(tree.view->contentY(), kViewHeight - 40);
    tree.Key(Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(tree.view->contentY(), 0.0);
    for (int page = 0; page < 10; ++page)
        tree.Key(Qt::Key_PageDown);
    const qreal bottom = tree.view->contentY();
    tree.Key(Qt::Key_End);
    EXPECT_DOUBLE_EQ(tree.view->contentY(), bottom);
    tree.Key(Qt::Key_Home);
    EXPECT_DOUBLE_EQ(tree.view->contentY(), 0.0);
}

TEST_F(TreeView, OnlyItemModelsAreShown)
{
    TreeViewWindow tree(model);
    {
        LogCapture log;
        tree.view->setProperty("model", 5);
        EXPECT_TRUE(log.Contains("treeView only accept models of type QAbstractItemModel"));
    }
    ASSERT_TRUE(WaitUntil([&] { return tree.Row(0) != nullptr; }));
    EXPECT_EQ(tree.view->rows(), 3);

    tree.view->setProperty("model", QVariant::fromValue<QObject*>(nullptr));
    EXPECT_TRUE(WaitUntil([&] { return tree.view->rows() == 0; }));
}

// The view is a type of the program's module; its style hints come only
// with a view.
TEST(TreeViewModule, TheStyleHintsAreNotCreatable)
{
    struct Case {
        const char* document;
        const char* error; // empty when it loads
    };
    const Case cases[] = {
        { "TreeViewTemplate {}", "" },
        { "TreeViewTemplate { styleHints.indent: 20 }", "" },
        { "TreeViewStyleHints {}", "TreeViewStyleHints is not creatable" },
    };
    for (const Case& c : cases) {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QByteArray("import com.veltrope.vt 1.0\n") + c.document, QUrl());
        const std::unique_ptr<QObject> object(component.create());
        EXPECT_EQ(object != nullptr, *c.error == '\0') << c.document;
        EXPECT_TRUE(component.errorString().contains(QLatin1String(c.error))) << c.document;
    }
}

} // namespace
