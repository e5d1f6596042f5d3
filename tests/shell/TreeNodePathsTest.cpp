/*
 * Builds trees of TreeViewNode without a model and checks the operations that work along a path:
 * finding or adding levels, passing bounds and sort keys up to the ancestors, expanding and
 * merging levels. Where only the presence of data matters, the address of the root is passed to
 * mark a node as an entry. The last test covers the yes/no message boxes, first without a handler
 * and then with a recorder that answers.
 */
#include "shell/MessageBoxes.h"
#include "shell/TreeViewNode.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TreeViewNodePaths, FindOrAddPathReusesLevelsAndAddsEveryEntry)
{
    TreeViewNode root;
    int first = 0;
    int second = 0;
    // With data, the last step is always a new node and only the levels above it are reused.
    // Without data, as for branch, an existing node is returned.
    TreeViewNode* a = root.FindOrAddPath({ "Topo", "Alps", "Bern" }, &first);
    TreeViewNode* b = root.FindOrAddPath({ "Topo", "Alps", "Bern" }, &second);
    TreeViewNode* branch = root.FindOrAddPath({ "Topo", "Alps" }, nullptr);
    ASSERT_EQ(root.ChildCount(), 1);
    TreeViewNode* alps = root.children[0]->children[0];
    EXPECT_EQ(branch, alps);
    EXPECT_NE(a, b) << "entries with data are never merged";
    EXPECT_EQ(alps->ChildCount(), 2);
    EXPECT_EQ(a->data, &first);
    EXPECT_EQ(b->parent, alps);
    EXPECT_EQ(root.FindOrAddPath({ "skipped", "Topo" }, nullptr, 1), root.children[0]) << "from the start index";
}

TEST(TreeViewNodePaths, BoundsAndSortKeysReachTheAncestors)
{
    TreeViewNode root;
    TreeViewNode* leaf = root.FindOrAddPath({ "A", "B" }, &root);
    TreeViewNode* other = root.FindOrAddPath({ "A", "C" }, &root);
    // The values are min1, max1, min2, max2. A takes the smaller minimum and the larger maximum of
    // each pair: -5 of 1 and -5, 2 of 2 and 0, 10 of 10 and 15, 30 of 20 and 30.
    leaf->SetBounds({ 1, 2, 10, 20 });
    other->SetBounds({ -5, 0, 15, 30 });
    leaf->UpdateMinSortKey2(3);
    other->UpdateMinSortKey2(7);
    const TreeViewNode* a = root.children[0];
    EXPECT_EQ(a->bounds.min1, -5);
    EXPECT_EQ(a->bounds.max1, 2);
    EXPECT_EQ(a->bounds.min2, 10);
    EXPECT_EQ(a->bounds.max2, 30);
    EXPECT_EQ(other->bounds.min1, -5) << "a node keeps its own box";
    EXPECT_EQ(a->sortMin2, 3);
    EXPECT_EQ(root.sortMin2, 3);
    EXPECT_EQ(other->sortMin2, 7);
}

TEST(TreeViewNodePaths, ExpandAndCollapse)
{
    TreeViewNode root;
    root.FindOrAddPath({ "Europe", "Norway", "Fjords", "a" }, &root);
    root.FindOrAddPath({ "Europe", "Norway", "Fjords", "b" }, &root);
    TreeViewNode* single = root.FindOrAddPath({ "Asia", "only" }, &root);
    // Opens each level named in the path and nothing below it, so Fjords stays closed.
    root.ExpandPath("Europe|Norway", '|');
    TreeViewNode* europe = root.children[0];
    EXPECT_TRUE(europe->expanded);
    EXPECT_TRUE(europe->children[0]->expanded);
    EXPECT_FALSE(europe->children[0]->children[0]->expanded);
    single->ExpandAncestors();
    EXPECT_TRUE(root.children[1]->expanded);
    EXPECT_FALSE(single->expanded);

    // Norway and Fjords are the only children of their parents and merge into Europe. Fjords has
    // two children, which ends the merging; they move up and get Europe as their parent.
    europe->CollapseSingleChildLevels('/');
    EXPECT_EQ(europe->text, "Europe/Norway/Fjords");
    ASSERT_EQ(europe->ChildCount(), 2);
    EXPECT_EQ(europe->children[1]->text, "b");
    EXPECT_EQ(europe->children[1]->parent, europe);
    root.children[1]->CollapseSingleChildLevels('/');
    EXPECT_EQ(root.children[1]->text, "Asia") << "a single leaf stays a child";
}

TEST(MessageBoxYesNo, WithoutAShellNobodyAnswersYes)
{
    std::vector<std::string> ran;
    MessageBoxYesNo(
        VT_HWND {}, "Question", "Go on?", [&ran] { ran.push_back("yes"); }, [&ran] { ran.push_back("no"); });
    // Answered as No as well, but without an action for it nothing is added to ran.
    MessageBoxYes(VT_HWND {}, "Question", "Go on?", [&ran] { ran.push_back("yes"); });
    EXPECT_EQ(ran, (std::vector<std::string> { "no" }));

    {
        // The block confines the recorder to this one box. Answer 0 is the Yes button.
        ostrel::test::RecordedMessageBoxes answeredYes(0);
        MessageBoxYes(VT_HWND {}, "Question", "Go on?", [&ran] { ran.push_back("yes"); });
    }
    EXPECT_EQ(ran, (std::vector<std::string> { "no", "yes" }));
}

} // namespace
