// "CustomTreeView.qml" in a window of the real QML engine, offscreen, over a
// model with the slots and signals of the program's tree model and over the
// tree model itself: clicks, keys and scrolling as the user meets them, and
// what a tree dialog's rebuild and refill show.

#include "app/Startup.h"
#include "app/treeview/TreeViewTemplate.h"
#include "shell/PointerInput.h"
#include "shell/TreeModel.h"
#include "tests/app/treeview/TreeTestModel.h"
#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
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
using Texts = std::vector<std::string>;

constexpr int kViewHeight = 300;

// The tree view filling a window of 300 x 300 over the model.
class TreeViewWindow {
public:
    explicit TreeViewWindow(QAbstractItemModel& model)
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
        const bool empty = model.rowCount() == 0;
        if (!WaitUntil([this, empty] { return window.isExposed() && view->hasActiveFocus() && (empty || Row(0)); }))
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

// The program's tree model as a tree dialog fills it once its view shows
// the still empty model: "Europe" open, holding "Nordic" open (leaves
// "Norway" and "Sweden") and leaf "Spain"; leaf "Ocean"; "Asia" closed,
// holding the selected leaf "Japan". Leaves carry data.
class TreeViewOverTreeModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree = std::make_unique<TreeViewWindow>(model);
        europe = Branch(&model.root, "Europe", true);
        nordic = Branch(europe, "Nordic", true);
        norway = Leaf(nordic, "Norway");
        sweden = Leaf(nordic, "Sweden");
        spain = Leaf(europe, "Spain");
        ocean = Leaf(&model.root, "Ocean");
        asia = Branch(&model.root, "Asia", false);
        japan = Leaf(asia, "Japan");
        japan->SetSelected();
        ASSERT_TRUE(model.rebuild());
        ASSERT_TRUE(WaitUntil([this] { return tree->view->rows() == 7 && tree->Row(6); }));
    }

    static TreeViewNode* Branch(TreeViewNode* parent, const std::string& text, bool expanded)
    {
        TreeViewNode* branch = parent->AddChild(text);
        branch->expanded = expanded;
        return branch;
    }

    static TreeViewNode* Leaf(TreeViewNode* branch, const std::string& text)
    {
        TreeViewNode* leaf = branch->AddChild(text);
        leaf->data = leaf;
        return leaf;
    }

    // The texts of the shown rows, read through the view's own mapping.
    Texts ShownRows() const
    {
        Texts rows;
        for (int row = 0; row < tree->view->rows(); ++row)
            rows.push_back(model.nodeFromIndex(tree->view->mapToModel(tree->view->viewIndex(0, row)))->text);
        return rows;
    }

    QModelIndex Index(TreeViewNode* node) const { return model.indexOfNode(node); }

    void ClickRow(int row) { QTest::mouseClick(&tree->window, Qt::LeftButton, {}, tree->Centre(row)); }

    CTreeModel model;
    std::unique_ptr<TreeViewWindow> tree;
    TreeViewNode* europe = nullptr;
    TreeViewNode* nordic = nullptr;
    TreeViewNode* norway = nullptr;
    TreeViewNode* sweden = nullptr;
    TreeViewNode* spain = nullptr;
    TreeViewNode* ocean = nullptr;
    TreeViewNode* asia = nullptr;
    TreeViewNode* japan = nullptr;
};

TEST_F(TreeViewOverTreeModel, ARebuildShowsTheTreeAsTheOwnerLeftIt)
{
    EXPECT_EQ(ShownRows(), (Texts { "Europe", "Nordic", "Norway", "Sweden", "Spain", "Ocean", "Asia" }));
    for (const int row : { 0, 1 })
        EXPECT_TRUE(tree->Row(row)->property("isExpanded").toBool()) << row;
    EXPECT_FALSE(tree->Row(6)->property("isExpanded").toBool());

    // The selected leaf inside the closed branch is current without a row
    // until the branch opens.
    EXPECT_EQ(tree->view->currentModelIndex(), Index(japan));
    EXPECT_FALSE(tree->view->currentIndex().isValid());
    tree->view->expand(6);
    EXPECT_TRUE(WaitUntil([&] { return tree->Row(7) && tree->view->currentItem() == tree->Row(7); }));
    EXPECT_EQ(tree->CurrentRow(), 7);
}

TEST_F(TreeViewOverTreeModel, ClicksAndKeysReachTheNodes)
{
    // A branch row opens and closes its node.
    for (const bool open : { true, false }) {
        ClickRow(6);
        EXPECT_EQ(asia->expanded, open);
        EXPECT_TRUE(WaitUntil([&] { return tree->view->rows() == (open ? 8 : 7); })) << open;
    }

    // A leaf row reports its node and the item under the click.
    QSignalSpy clicked(&model, &CTreeModel::clickedItem);
    ClickRow(5);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<QModelIndex>(), Index(ocean));
    EXPECT_NE(clicked[0][1].value<QObject*>(), nullptr);

    // Check boxes and Space: each branch shows the state its children give
    // it, in the model and in its row.
    struct Case {
        bool space; // else a click on the row's check box
        int row;
        std::vector<int> states; // of Europe, Nordic, Norway, Sweden, Spain
    };
    const Case cases[] = {
        { false, 2, { 1, 1, 2, 0, 0 } },
        { false, 3, { 1, 2, 2, 2, 0 } },
        { false, 4, { 2, 2, 2, 2, 2 } },
        { false, 1, { 1, 0, 0, 0, 2 } },
        { false, 0, { 2, 2, 2, 2, 2 } }, // partly checked goes to checked
        { true, 4, { 1, 2, 2, 2, 0 } },
        { true, 4, { 2, 2, 2, 2, 2 } },
        { true, 1, { 1, 0, 0, 0, 2 } },
    };
    TreeViewNode* const nodes[] = { europe, nordic, norway, sweden, spain };
    QSignalSpy checked(&model, &CTreeModel::clickedCheckbox);
    for (const Case& c : cases) {
        auto* checkBox = tree->Row(c.row)->findChild<QQuickItem*>(QStringLiteral("rowCheckBox"));
        ASSERT_NE(checkBox, nullptr) << c.row;
        if (c.space) {
            tree->view->setCurrentIndex(tree->view->viewIndex(0, c.row));
            tree->Key(Qt::Key_Space);
        } else {
            QTest::mouseClick(&tree->window, Qt::LeftButton, {},
                checkBox->mapToScene(QPointF(checkBox->width() / 2, checkBox->height() / 2)).toPoint());
        }
        ASSERT_EQ(checked.count(), 1) << c.row;
        EXPECT_EQ(checked.takeFirst()[0].value<QModelIndex>(), Index(nodes[c.row]));
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(nodes[row]->checkedState, c.states[row]) << "row " << row << " after row " << c.row;
            auto* shown = tree->Row(row)->findChild<QQuickItem*>(QStringLiteral("rowCheckBox"));
            EXPECT_EQ(shown->property("checkState").toInt(), c.states[row]) << "row " << row << " after row " << c.row;
        }
        EXPECT_EQ(tree->view->rows(), 7) << "Space never expands";
    }
}

TEST_F(TreeViewOverTreeModel, ARefillWhileShownKeepsNothingOfTheOldRows)
{
    tree->view->setCurrentIndex(tree->view->viewIndex(0, 3));
    tree->view->expand(6);

    // Branch "America" closed where the open "Europe" was, "Africa" open
    // holding the selected "Kenya", then a list taller than the view.
    model.beginRefill();
    Leaf(Branch(&model.root, "America", false), "Peru");
    TreeViewNode* kenya = Leaf(Branch(&model.root, "Africa", true), "Kenya");
    kenya->SetSelected();
    for (int i = 0; i < 40; ++i)
        Leaf(&model.root, "Island " + std::to_string(i));
    EXPECT_TRUE(model.rebuild());

    ASSERT_TRUE(WaitUntil([&] { return tree->view->rows() == 43 && tree->Row(0); }));
    const Texts rows = ShownRows();
    EXPECT_EQ(Texts(rows.begin(), rows.begin() + 4), (Texts { "America", "Africa", "Kenya", "Island 0" }));
    EXPECT_FALSE(tree->Row(0)->property("isExpanded").toBool());
    EXPECT_EQ(tree->view->currentModelIndex(), Index(kenya));
    EXPECT_EQ(tree->CurrentRow(), 2);

    // The new rows answer clicks with their nodes.
    QSignalSpy clicked(&model, &CTreeModel::clickedItem);
    ClickRow(3);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(model.nodeFromIndex(clicked[0][0].value<QModelIndex>())->text, "Island 0");

    // The owner scrolls the long list back to the top.
    tree->view->setContentY(400);
    emit model.scrollToTop();
    EXPECT_DOUBLE_EQ(tree->view->contentY(), 0.0);
}

TEST_F(TreeViewOverTreeModel, SelectedRowsPaintTheSelectedBackground)
{
    // A pixel of the row's background, right of its texts.
    const auto background = [this](int row) {
        const QImage grab = tree->window.grabWindow();
        return grab.pixel(static_cast<int>(tree->view->width()) - 6, tree->Centre(row).y());
    };
    const QRgb selected = tree->view->property("backgroundSelected").value<QColor>().rgba();
    EXPECT_NE(background(2), selected);

    ASSERT_TRUE(model.selectRange(Index(norway), Index(sweden)));
    for (const int row : { 2, 3 })
        EXPECT_TRUE(WaitUntil([&] { return background(row) == selected; })) << row;
    EXPECT_NE(background(4), selected);
}

TEST(TreeViewPadding, TheModelsExtraPaddingAddsToEachRow)
{
    // The height of a one-line row over a model made after the input.
    const auto rowHeight = [](PointerInputKind input) {
        SetPointerInputHandler([input] { return input; });
        CTreeModel model;
        SetPointerInputHandler(nullptr);
        TreeViewWindow tree(model);
        model.beginRefill();
        model.root.AddChild("Norway");
        model.rebuild();
        EXPECT_TRUE(WaitUntil([&] { return tree.Row(0) != nullptr; }));
        return tree.Row(0) ? tree.Row(0)->height() : 0.0;
    };
    EXPECT_DOUBLE_EQ(rowHeight(PointerInputKind::Touch) - rowHeight(PointerInputKind::Mouse), 15.0 - 8.0);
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
