/*
 * Checks the state that TreeViewNode objects keep in step with each other: check states that
 * travel up and down, the display order and the rows derived from it, settings inherited by new
 * children, and sort keys handed to the ancestors. The display order is separate from the children
 * vector, which keeps the order of insertion; it follows the lessThan predicate of the node's
 * model. Fields such as checkedState can be written directly, but then the branches are stale
 * until UpdateCheckState runs.
 */
#include "shell/TreeModel.h"
#include "shell/TreeViewNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The texts of the children in display order.
std::vector<std::string> DisplayOrder(TreeViewNode& node)
{
    // ChildAt returns null past the last row, which ends the loop without a count.
    std::vector<std::string> texts;
    for (int row = 0; TreeViewNode* child = node.ChildAt(row); ++row)
        texts.push_back(child->text);
    return texts;
}

// G holds P (a checked, b unchecked, c without a check box) and Q (d
// checked).
TEST(TreeViewNodeCheckState, BranchesFollowTheirCheckableChildren)
{
    TreeViewNode g;
    TreeViewNode* p = g.AddChild("P");
    TreeViewNode* a = p->AddChild("a");
    TreeViewNode* b = p->AddChild("b");
    TreeViewNode* c = p->AddChild("c");
    TreeViewNode* q = g.AddChild("Q");
    TreeViewNode* d = q->AddChild("d");
    a->checkedState = Qt::Checked;
    c->checkbox = false;
    d->checkedState = Qt::Checked;
    // Direct assignments reach no ancestor, so the branches are worked out here from the leaves
    // up: P has one of two checked and is partial, Q is checked, and G is partial because P is.
    g.UpdateCheckState();
    EXPECT_EQ(p->checkedState, Qt::PartiallyChecked);
    EXPECT_EQ(q->checkedState, Qt::Checked);
    EXPECT_EQ(g.checkedState, Qt::PartiallyChecked);

    // SetCheckState updates the ancestors by itself, so no UpdateCheckState is needed from here
    // on.
    b->SetCheckState(Qt::Checked);
    EXPECT_EQ(p->checkedState, Qt::Checked) << "c has no check box and does not count";
    EXPECT_EQ(g.checkedState, Qt::Checked);

    a->SetCheckState(Qt::Unchecked);
    EXPECT_EQ(p->checkedState, Qt::PartiallyChecked);
    EXPECT_EQ(g.checkedState, Qt::PartiallyChecked);

    p->SetCheckState(Qt::Unchecked);
    EXPECT_EQ(b->checkedState, Qt::Unchecked) << "descendants follow";
    EXPECT_EQ(g.checkedState, Qt::PartiallyChecked) << "Q is still checked";
    q->SetCheckState(Qt::Unchecked);
    EXPECT_EQ(d->checkedState, Qt::Unchecked);
    EXPECT_EQ(g.checkedState, Qt::Unchecked);

    // A branch whose children have no check boxes is unchecked.
    TreeViewNode* r = g.AddChild("R");
    // Set to the wrong state on purpose, so that the update has something to correct.
    r->checkedState = Qt::Checked;
    TreeViewNode* e = r->AddChild("e");
    e->checkbox = false;
    e->checkedState = Qt::Checked;
    g.UpdateCheckState();
    EXPECT_EQ(r->checkedState, Qt::Unchecked);
    EXPECT_EQ(e->checkedState, Qt::Checked) << "leaves keep their state";
}

TEST(TreeViewNodeOrder, ThePredicateOrdersTheChildrenStably)
{
    using LessThan = std::function<bool(TreeViewNode*, TreeViewNode*)>;
    struct Case {
        const char* what;
        LessThan lessThan;
        std::vector<std::string> order;
    };
    // Under "by key" b and b2 have equal keys and must keep their order of insertion. An empty
    // predicate counts as no ordering at all.
    const Case cases[] = {
        { "no predicate", nullptr, { "b", "c", "a", "b2" } },
        { "all equal", [](TreeViewNode*, TreeViewNode*) { return false; }, { "b", "c", "a", "b2" } },
        { "by key", [](TreeViewNode* x, TreeViewNode* y) { return x->sortMin < y->sortMin; }, { "a", "b", "b2", "c" } },
    };
    for (const Case& c : cases) {
        CTreeModel model;
        model.lessThan = c.lessThan;
        // The first character is the key: b and b2 both get 'b', which lies between the keys of a
        // and c.
        for (const char* text : { "b", "c", "a", "b2" })
            model.root.AddChild(text)->sortMin = text[0];
        EXPECT_EQ(DisplayOrder(model.root), c.order) << c.what;
        // children[1] is c in all three cases, because ordering leaves the vector alone. Its row
        // is 1 in the first two cases and 3 when ordered by key.
        const auto rowOfC = std::find(c.order.begin(), c.order.end(), "c") - c.order.begin();
        EXPECT_EQ(model.root.children[1]->RowInParent(), rowOfC) << c.what;
    }

    CTreeModel model;
    TreeViewNode* top = model.root.AddChild("top");
    // Rows outside the range give null on either side, and a root counts as row 0 though it has no
    // parent.
    EXPECT_EQ(model.root.ChildAt(-1), nullptr);
    EXPECT_EQ(model.root.ChildAt(1), nullptr);
    EXPECT_EQ(model.root.RowInParent(), 0);
    EXPECT_TRUE(top->IsTopLevel());
    EXPECT_FALSE(top->AddChild("deeper")->IsTopLevel());
}

// One child removed and one added leave the count as it was; the display
// order must still hold the new child, not the deleted one.
TEST(TreeViewNodeOrder, AnyChangeOfTheChildrenRenewsTheDisplayOrder)
{
    CTreeModel model;
    TreeViewNode* a = model.root.AddChild("a");
    TreeViewNode* b = model.root.AddChild("b");
    // Reading a row first makes the node work out its display order, so that there is an old order
    // to renew.
    ASSERT_EQ(model.root.ChildAt(1), b);

    std::vector<TreeViewNode*> kept { b };
    // The root now holds b alone, while kept holds the former list. Having left the tree, a is
    // deleted by hand; b still belongs to the root and must not be.
    model.root.children.swap(kept);
    delete a;
    TreeViewNode* c = model.root.AddChild("c");
    EXPECT_EQ(model.root.ChildAt(0), b);
    EXPECT_EQ(model.root.ChildAt(1), c);
    EXPECT_EQ(c->RowInParent(), 1);
}

TEST(TreeViewNodeStructure, NewChildrenTakeTheParentsModelCheckBoxAndButton)
{
    CTreeModel model;
    TreeViewNode* folder = model.root.AddChild("Folder");
    folder->checkbox = false;
    folder->button = QStringLiteral("qrc:/icons/info.svg");

    // The tree takes the node over. Its text is split at the separator: "Sub" becomes a branch
    // under the folder and the node itself ends up as the entry below it.
    auto* entry = new TreeViewNode;
    entry->text = "Sub:Entry";
    folder->AddByPath(entry, ':');
    TreeViewNode* found = folder->FindOrAddPath({ "Other", "Leaf" }, &model);
    // A braced list is evaluated from left to right, so "child" is added first. It goes to the end
    // of the vector, which leaves children[0] and children[1] as Sub and Other, the levels created
    // on the way to the entries.
    for (TreeViewNode* node : { folder->AddChild("child"), folder->children[0], folder->children[1], entry, found }) {
        EXPECT_EQ(node->model, &model) << node->text;
        EXPECT_FALSE(node->checkbox) << node->text;
        EXPECT_EQ(node->button, folder->button) << node->text;
    }
    EXPECT_EQ(entry->GetPath(), "Folder:Sub:Entry");

    CTreeModel other;
    // Reaches the whole subtree, here down to a node two levels below, but not the parent.
    folder->SetModel(&other);
    EXPECT_EQ(found->model, &other);
    EXPECT_EQ(model.root.model, &model);
}

TEST(TreeViewNodeStructure, ForEachDataVisitsParentsFirstAndSkipsBranches)
{
    int values[4] = {};
    TreeViewNode root;
    // The starting node takes part too and is visited first, as it carries data of its own.
    root.data = &values[0];
    TreeViewNode* branch = root.AddChild("branch");
    branch->AddChild("x")->data = &values[1];
    branch->AddChild("y")->data = &values[2];
    root.AddChild("z")->data = &values[3];
    std::vector<void*> visited;
    root.ForEachData([&visited](void* data) { visited.push_back(data); });
    // The branch has no data and is passed over, yet its children are visited before its sibling
    // z.
    EXPECT_EQ(visited, (std::vector<void*> { &values[0], &values[1], &values[2], &values[3] }));
}

TEST(TreeViewNodeStructure, SortKeysWidenUpwardOnly)
{
    TreeViewNode root;
    TreeViewNode* low = root.FindOrAddPath({ "A", "low" }, &root);
    TreeViewNode* high = root.FindOrAddPath({ "A", "high" }, &root);
    // Each leaf reports one value as both minimum and maximum. A ends up with the range 2 to 9,
    // while the leaves do not take over each other's values.
    low->UpdateMinSortKey(2);
    low->UpdateMaxSortKey(2);
    high->UpdateMinSortKey(9);
    high->UpdateMaxSortKey(9);
    const TreeViewNode* a = root.children[0];
    EXPECT_EQ(a->sortMin, 2);
    EXPECT_EQ(a->sortMax, 9);
    EXPECT_EQ(root.sortMax, 9);
    EXPECT_EQ(high->sortMin, 9) << "a node keeps its own value";
    EXPECT_EQ(low->sortMax, 2);
}

} // namespace
