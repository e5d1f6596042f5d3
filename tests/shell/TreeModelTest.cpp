/*
 * Checks how CTreeModel presents a tree of TreeViewNode objects to a Qt view: role answers,
 * refreshed ranges, expansion and current-item signals, resets and the ordering of rows. The
 * fixture finishes its tree before the model tester and the signal spy are attached; a test then
 * changes nodes or calls the model and collects the resulting signals with TakeChanges. The node
 * pointers in the fixture are borrowed from the model's tree and dangle once a refill deletes the
 * nodes. The ordering and padding tests build their own models, since the predicate or the pointer
 * kind has to be set at a particular moment.
 */
#include "shell/TreeModel.h"
#include "shell/PointerInput.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Top-level rows Europe (Norway, Sweden), Ocean and Asia (Japan); the
// leaves carry data, the branches not. The tester checks every answer and
// signal of the model and stops the test at the first wrong one.
class TreeModelTest : public ::testing::Test {
protected:
    // Without a predicate the rows keep the order of these calls, so Europe, Ocean and Asia are
    // rows 0, 1 and 2. The spy comes last and therefore starts empty.
    TreeModelTest()
        : europe(model.root.AddChild("Europe"))
        , norway(Leaf(europe, "Norway"))
        , sweden(Leaf(europe, "Sweden"))
        , ocean(Leaf(&model.root, "Ocean"))
        , asia(model.root.AddChild("Asia"))
        , japan(Leaf(asia, "Japan"))
        , tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal)
        , changed(&model, &QAbstractItemModel::dataChanged)
    { }

    // A non-null data pointer is what makes a node an entry, so its own address will do. The
    // method touches only its argument and may thus be called from the initializer list before the
    // later members exist.
    TreeViewNode* Leaf(TreeViewNode* branch, const std::string& text)
    {
        TreeViewNode* leaf = branch->AddChild(text);
        leaf->data = leaf;
        return leaf;
    }

    // Each dataChanged signal since the last call as "first..last" texts and
    // its roles.
    std::vector<std::string> TakeChanges()
    {
        std::vector<std::string> changes;
        for (const QList<QVariant>& signal : changed) {
            const auto first = signal[0].value<QModelIndex>();
            const auto last = signal[1].value<QModelIndex>();
            std::string change = model.nodeFromIndex(first)->text + ".." + model.nodeFromIndex(last)->text;
            // An empty role list means in Qt that any role may have changed and adds nothing to
            // the text: "Europe..Europe" is a full refresh, while "Europe..Ocean 262" concerns the
            // appearance alone.
            for (const int role : signal[2].value<QList<int>>())
                change += " " + std::to_string(role);
            changes.push_back(change);
        }
        // Emptied so that the next call reports only what happened after this one.
        changed.clear();
        return changes;
    }

    // Members are initialized in the order declared here: the model before its nodes, each branch
    // before its leaves, and the tester and spy after the whole tree. Moving a leaf above its
    // branch would pass an uninitialized pointer to Leaf.
    CTreeModel model;
    TreeViewNode* europe;
    TreeViewNode* norway;
    TreeViewNode* sweden;
    TreeViewNode* ocean;
    TreeViewNode* asia;
    TreeViewNode* japan;
    QAbstractItemModelTester tester;
    QSignalSpy changed;
};

using Changes = std::vector<std::string>;

TEST_F(TreeModelTest, AnswersTheRolesOfTheNodes)
{
    norway->subtext = "Fjords";
    norway->icon = "qrc:/icons/flag.svg";
    // A hidden check box does not hide the state: checkedState is still answered below.
    norway->checkbox = false;
    norway->checkedState = Qt::Checked;
    norway->button = QStringLiteral("qrc:/icons/info.svg");
    norway->appearance = Appearance::kCaution;
    const QModelIndex index = model.indexOfNode(norway);
    // Norway is row 0 within Europe, which is itself row 0 at the top.
    ASSERT_EQ(index, model.index(0, 0, model.index(0, 0)));
    EXPECT_EQ(model.nodeFromIndex(index), norway);

    const QHash<int, QByteArray> names = model.roleNames();
    struct Case {
        int role;
        const char* name;
        QVariant value;
    };
    // The numbers are written out so that a renumbered role fails here. They run without a gap
    // from 256, which is Qt::UserRole. The check state and the appearance arrive as plain
    // integers: Qt::Checked is 2, and so is kCaution.
    const Case cases[] = {
        { 256, "text", QStringLiteral("Norway") },
        { 257, "subtext", QStringLiteral("Fjords") },
        { 258, "icon", QStringLiteral("qrc:/icons/flag.svg") },
        { 259, "checkbox", false },
        { 260, "checkedState", 2 },
        { 261, "button", QStringLiteral("qrc:/icons/info.svg") },
        { 262, "appearance", 2 },
    };
    for (const Case& c : cases) {
        // QHash::value gives an empty name for a missing role, so a gap shows up as a failed
        // comparison.
        EXPECT_EQ(names.value(c.role), c.name) << c.role;
        EXPECT_EQ(model.data(index, c.role), c.value) << c.name;
    }
    EXPECT_EQ(names.size(), 7);
    // 263 is one past the last role and 0 is Qt::DisplayRole; the model answers neither, so a view
    // has to ask for the named roles.
    EXPECT_FALSE(model.data(index, 263).isValid());
    EXPECT_FALSE(model.data(index, 0).isValid());
    EXPECT_TRUE(model.data(QModelIndex(), 259).toBool()) << "the root answers an invalid index";

    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
    EXPECT_FALSE(model.parent(model.index(0, 0)).isValid()) << "top level";
    EXPECT_FALSE(model.index(3, 0).isValid());
    // The root has no index of its own. The invalid index stands for it, and nodeFromIndex maps
    // that back to the root.
    EXPECT_FALSE(model.indexOfNode(&model.root).isValid());
    EXPECT_EQ(model.nodeFromIndex(QModelIndex()), &model.root);
    EXPECT_TRUE(europe->IsTopLevel());
    EXPECT_FALSE(norway->IsTopLevel());
}

// A check box set from the view: the rows whose state may follow are
// refreshed, the clicked one itself only when its request was changed.
TEST_F(TreeModelTest, CheckingFromTheViewRefreshesTheRowsThatFollow)
{
    QSignalSpy clicked(&model, &CTreeModel::clickedCheckbox);
    // With Norway checked and Sweden not, Europe becomes partially checked.
    model.onCheckedItem(model.indexOfNode(norway), Qt::Checked);
    EXPECT_EQ(norway->checkedState, Qt::Checked);
    EXPECT_EQ(europe->checkedState, Qt::PartiallyChecked);
    EXPECT_EQ(TakeChanges(), (Changes { "Europe..Europe" })) << "its ancestors, not the leaf";
    EXPECT_EQ(clicked.count(), 1);

    model.onCheckedItem(model.indexOfNode(norway), Qt::Checked);
    EXPECT_TRUE(TakeChanges().empty()) << "the state it has";
    EXPECT_EQ(clicked.count(), 1);

    // A leaf cannot be partially checked, so the request ends as Unchecked. The view now shows a
    // state the model did not take over, which is why Norway is refreshed this time along with
    // Europe.
    model.onCheckedItem(model.indexOfNode(norway), Qt::PartiallyChecked);
    EXPECT_EQ(norway->checkedState, Qt::Unchecked);
    EXPECT_EQ(TakeChanges(), (Changes { "Norway..Norway", "Europe..Europe" }));

    // Both children were unchecked and now follow the branch. As neighbours under one parent they
    // fit into a single signal.
    model.onCheckedItem(model.indexOfNode(europe), Qt::Checked);
    EXPECT_EQ(sweden->checkedState, Qt::Checked);
    EXPECT_EQ(TakeChanges(), (Changes { "Norway..Sweden" })) << "its children; a top-level row has no ancestors";
    // Four calls but three signals, since the repeated request changed nothing.
    EXPECT_EQ(clicked.count(), 3);
}

TEST_F(TreeModelTest, ToggledCheckBoxesAlternateBetweenCheckedAndUnchecked)
{
    struct Case {
        int before;
        int after;
    };
    // A partial state goes to Checked, so repeated toggling never returns to it.
    const Case cases[]
        = { { Qt::Unchecked, Qt::Checked }, { Qt::PartiallyChecked, Qt::Checked }, { Qt::Checked, Qt::Unchecked } };
    for (const Case& c : cases) {
        // A plain assignment: it emits nothing and leaves Asia as it was. The toggle then has to
        // bring the parent into line, and as Asia's only child Japan decides its state alone.
        japan->checkedState = c.before;
        model.onToggleCheckstate(model.indexOfNode(japan));
        EXPECT_EQ(japan->checkedState, c.after) << c.before;
        EXPECT_EQ(asia->checkedState, c.after) << c.before;
        // Unlike a state set from the view, a toggle refreshes the row itself as well, because the
        // view does not know the outcome beforehand.
        EXPECT_EQ(TakeChanges(), (Changes { "Japan..Japan", "Asia..Asia" })) << c.before;
    }
}

TEST_F(TreeModelTest, SelectingARangeSkipsBranches)
{
    // The ends are given in reverse, row 1 before row 0, and the signal still runs from the upper
    // row to the lower. Europe lies within the refreshed range although it stays unselected.
    EXPECT_TRUE(model.selectRange(model.index(1, 0), model.index(0, 0)));
    EXPECT_FALSE(europe->selected);
    EXPECT_TRUE(ocean->selected);
    EXPECT_EQ(ocean->appearance, Appearance::kCurrent);
    EXPECT_EQ(TakeChanges(), (Changes { "Europe..Ocean 262" }));

    // A range needs two valid ends under one parent. Otherwise the call returns false and leaves
    // both selection and view alone.
    EXPECT_FALSE(model.selectRange(model.index(1, 0), model.indexOfNode(norway))) << "different parents";
    EXPECT_FALSE(model.selectRange(QModelIndex(), model.index(1, 0)));
    EXPECT_TRUE(TakeChanges().empty());
}

TEST_F(TreeModelTest, SelectionChangesRefreshTheAppearance)
{
    // These calls go to the nodes and not to the model; a node reports the change through the
    // model it belongs to.
    norway->SetSelected();
    japan->ToggleSelected();
    EXPECT_EQ(TakeChanges(), (Changes { "Norway..Norway 262", "Japan..Japan 262" }));
    japan->ToggleSelected();
    EXPECT_EQ(japan->appearance, Appearance::kPlain);
    EXPECT_EQ(TakeChanges(), (Changes { "Japan..Japan 262" }));

    // Sweden is not selected, so its caution must survive the clearing. Japan was already toggled
    // off, which leaves Norway as the only row to reset and refresh.
    sweden->appearance = Appearance::kCaution;
    model.root.ClearSelection();
    EXPECT_FALSE(norway->selected);
    EXPECT_EQ(norway->appearance, Appearance::kPlain);
    EXPECT_EQ(sweden->appearance, Appearance::kCaution);
    EXPECT_EQ(TakeChanges(), (Changes { "Norway..Norway 262" })) << "only rows that showed a selection";
}

TEST_F(TreeModelTest, RebuildOpensTheExpandedBranchesAndFindsTheSelection)
{
    // The flags are set directly, so no signal goes out before rebuild. Sweden is a leaf and is
    // reported all the same.
    europe->expanded = true;
    asia->expanded = true;
    sweden->expanded = true;
    QSignalSpy expanded(&model, &CTreeModel::expandItem);
    QSignalSpy current(&model, &CTreeModel::setCurrentItem);

    // The result says whether a selected node was found, not whether anything was expanded.
    EXPECT_FALSE(model.rebuild());
    std::vector<std::string> order;
    for (const QList<QVariant>& signal : expanded)
        order.push_back(model.nodeFromIndex(signal[0].value<QModelIndex>())->text);
    // Rows are taken from the last to the first, but a parent comes before its own children, so
    // Europe is opened ahead of Sweden.
    EXPECT_EQ(order, (std::vector<std::string> { "Asia", "Europe", "Sweden" })) << "last row first";

    asia->expanded = false;
    japan->selected = true;
    EXPECT_TRUE(model.rebuild());
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current[0][0].value<QModelIndex>(), model.indexOfNode(japan)) << "inside a collapsed branch";
}

TEST_F(TreeModelTest, ExpandPathOpensAnExistingBranch)
{
    QSignalSpy expanded(&model, &CTreeModel::expandItem);
    model.expandPath(QStringLiteral("Asia"));
    // There is no such branch: the call emits nothing, as the single signal below shows.
    model.expandPath(QStringLiteral("Africa"));
    EXPECT_TRUE(asia->expanded);
    ASSERT_EQ(expanded.count(), 1);
    EXPECT_EQ(expanded[0][0].value<QModelIndex>(), model.indexOfNode(asia));
}

// The view holds indexes of rows while the owner refills the tree: they
// must not point at the deleted nodes afterwards.
TEST_F(TreeModelTest, ARefillLetsNoIndexOutliveItsNode)
{
    // A persistent index is kept up to date by the model itself, just as a view relies on it.
    const QPersistentModelIndex shown(model.indexOfNode(sweden));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Removes the old nodes, so the fixture's pointers must not be used from here on. The rebuild
    // below completes the refill, and the two together make one modelReset.
    model.beginRefill();
    Leaf(model.root.AddChild("Africa"), "Kenya");
    model.rebuild();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(shown.isValid());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0, model.index(0, 0)), CTreeModel::TextRole), QStringLiteral("Kenya"));
}

// A search can fill closed branches with many thousand rows: the rebuild
// orders the rows the view shows and the way to the expanded nodes, and a
// closed branch only when the view reads it.
TEST(TreeModelOrder, RebuildOrdersOnlyTheRowsOnTheWayToExpandedNodes)
{
    CTreeModel model;
    std::vector<std::string> ordered; // the parents whose children were compared
    // Only siblings are compared, so the parent of a speaks for both. The root has no parent and
    // is recorded as "root". One sort calls this many times, hence a name is added only when it
    // differs from the last.
    model.lessThan = [&ordered](TreeViewNode* a, TreeViewNode* b) {
        const std::string& parent = a->parent->parent ? a->parent->text : std::string("root");
        if (ordered.empty() || ordered.back() != parent)
            ordered.push_back(parent);
        // Descending texts, so the top rows come out as Outer, Open, Closed.
        return a->text > b->text;
    };
    // The leaves are added neither ascending nor descending, so an unsorted branch cannot pass for
    // a sorted one.
    const auto addBranch = [](TreeViewNode* parent, const char* text) {
        TreeViewNode* branch = parent->AddChild(text);
        for (const char* leaf : { "a", "c", "b" })
            branch->AddChild(leaf);
        return branch;
    };
    addBranch(&model.root, "Open")->expanded = true;
    TreeViewNode* closed = addBranch(&model.root, "Closed");
    TreeViewNode* outer = addBranch(&model.root, "Outer");
    // Inner is expanded while Outer is not, so the rebuild has to look below a closed branch to
    // find it.
    addBranch(outer, "Inner")->expanded = true;
    QSignalSpy expanded(&model, &CTreeModel::expandItem);

    model.rebuild();
    // Which parent was ordered first does not matter here, only which ones were. Inner is missing
    // because its children are hidden under Outer and nothing beneath it is expanded.
    std::sort(ordered.begin(), ordered.end());
    EXPECT_EQ(ordered, (std::vector<std::string> { "Open", "Outer", "root" }));
    std::vector<std::string> opened;
    for (const QList<QVariant>& signal : expanded)
        opened.push_back(model.nodeFromIndex(signal[0].value<QModelIndex>())->text);
    // From the last row up: Closed holds nothing expanded, then comes Open, then Inner within
    // Outer.
    EXPECT_EQ(opened, (std::vector<std::string> { "Open", "Inner" })) << "also below a closed branch";

    // Forgets the rebuild's comparisons so that only those caused by reading the branch remain.
    // "root" does not come back, which shows that the order of the top rows is reused.
    ordered.clear();
    const QModelIndex closedIndex = model.indexOfNode(closed);
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(closedIndex); ++row)
        rows.push_back(model.data(model.index(row, 0, closedIndex), CTreeModel::TextRole).toString().toStdString());
    EXPECT_EQ(rows, (std::vector<std::string> { "c", "b", "a" }));
    EXPECT_EQ(ordered, (std::vector<std::string> { "Closed" }));
}

TEST(TreeModelPadding, TouchAtCreationGivesTallerRows)
{
    struct Case {
        PointerInputKind input;
        double padding;
    };
    const Case cases[]
        = { { PointerInputKind::Touch, 15 }, { PointerInputKind::Mouse, 8 }, { PointerInputKind::Pen, 8 } };
    for (const Case& c : cases) {
        // A variable of its own, so that the handler's answer can be changed after the model
        // exists.
        PointerInputKind input = c.input;
        SetPointerInputHandler([&input] { return input; });
        const CTreeModel model;
        // Switches to a kind with the other padding. A model that asked again would now give 8
        // where 15 is expected, or 15 where 8 is.
        input = input == PointerInputKind::Touch ? PointerInputKind::Mouse : PointerInputKind::Touch;
        EXPECT_EQ(model.property("extraPadding").toDouble(), c.padding) << "stays as it was at creation";
    }
    // The handler still refers to the input of the last round, which has ended, so it must go
    // before anything asks for the pointer kind.
    SetPointerInputHandler(nullptr);
}

} // namespace
