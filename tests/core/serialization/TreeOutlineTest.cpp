/*
 * Checks the path from the expanded branches of a tree view to an outline on disk and back. Some
 * tests build TreeViewNode trees and pass them through the functions that save, fill, restore and
 * merge their open state; others give hand-built bytes to LoadPath to pin the chunk layout, the
 * child counts and the nesting limit. Describe flattens an outline into one line of text, so that
 * a whole shape is compared as a string.
 */
#include "core/serialization/TreeOutline.h"

#include "shell/TreeViewNode.h"
#include "tests/core/serialization/OutlineBytes.h"
#include "tests/support/ObjectFileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ostrel::test::Bytes;
using ostrel::test::NestedOutline;
using ostrel::test::ObjectFileBytes;
using ostrel::test::Outline;
using ostrel::test::ReadFile;
using ostrel::test::TestPath;
using ostrel::test::WriteFile;

// Goes into SavePath and LoadPath and also into the first chunk of the hand-built files, so both
// sides agree on it.
constexpr std::uint32_t kOutlineFileId = 0x4F55544C;

// "name(child,child(...))"; a node without children is its name alone.
std::string Describe(const TreeOutlineNode& outline)
{
    std::string text = outline.name;
    if (outline.children.empty())
        return text;
    text += '(';
    // The last child is found by comparing pointers, not names, so siblings with equal names still
    // get their commas.
    for (const auto& child : outline.children)
        text += Describe(*child) + (child == outline.children.back() ? ")" : ",");
    return text;
}

// A file whose outline is nested `depth` levels deep.
std::string NestedFile(int depth)
{
    // The outline goes in with Raw because NestedOutline already writes its own chunk heads; Chunk
    // would put another head around it.
    return Bytes()
        .U32(ostrel::test::kObjectFileMagic)
        .Chunk(Bytes().U32(kOutlineFileId))
        .Raw(NestedOutline(depth))
        .data;
}

// Europe and Norway are open; Norway holds a leaf.
TEST(TreeOutline, SavesTheOpenBranchesAsNestedChunks)
{
    TreeViewNode europe;
    europe.text = "Europe";
    europe.expanded = true;
    // FindOrAddPath returns the node at the end of the path, Bergen, so its parent is Norway.
    TreeViewNode* norway = europe.FindOrAddPath({ "Norway", "Bergen" }, &europe)->parent;
    norway->expanded = true;
    EXPECT_EQ(norway->GetPath(), "Europe:Norway");

    const std::unique_ptr<TreeOutlineNode> outline = SaveExpandedState(europe);
    ASSERT_NE(outline, nullptr);
    ASSERT_TRUE(outline->SavePath(TestPath("open.vto"), {}, kOutlineFileId));
    // Norway's count is 0 although it holds Bergen: children that are not open are left out of the
    // outline.
    const Bytes norwayChunk = Bytes().Chunk(Outline("Norway", 0));
    const Bytes europeChunk = Bytes().Chunk(Outline("Europe", 1).Raw(norwayChunk));
    // A chunk head of 5 bytes, a name length of 4, 6 letters and a count of 4 make 19. Europe
    // needs the same 19 plus the 19 of the chunk inside it.
    EXPECT_EQ(norwayChunk.data.size(), 19u);
    EXPECT_EQ(europeChunk.data.size(), 38u);
    EXPECT_EQ(ReadFile(TestPath("open.vto")), ObjectFileBytes(kOutlineFileId, Outline("Europe", 1).Raw(norwayChunk)));

    TreeOutlineNode loaded;
    ASSERT_TRUE(loaded.LoadPath(TestPath("open.vto"), {}, kOutlineFileId));
    EXPECT_EQ(Describe(loaded), "Europe(Norway)");

    // The outline is filled a second time, so the Norway it already holds must go once its node is
    // closed.
    norway->expanded = false;
    FillExpandedState(europe, loaded);
    EXPECT_EQ(Describe(loaded), "Europe");
    // A closed top node gives a null pointer, not an empty outline; callers have to test for it.
    europe.expanded = false;
    EXPECT_EQ(SaveExpandedState(europe), nullptr);
}

// Counts come from the file: they are checked against the limit and
// against the bytes of the chunk, each child taking at least a chunk head.
TEST(TreeOutline, ReadsOnlyTheChildrenTheChunkHolds)
{
    const Bytes norway = Bytes().Chunk(Outline("Norway", 0));
    const Bytes asia = Bytes().Chunk(Outline("Asia", 0));
    struct Case {
        const char* what;
        Bytes content;
        bool loads;
        const char* outline;
    };
    // A count is weighed against the bytes left in its chunk, at 5 per child. Europe claiming 5
    // children needs 25 bytes but holds Norway's 19, so Europe is dropped and Asia still loads.
    // Claiming 3 needs 15, which passes, and the one child present is kept. A count above the
    // limit fails the whole load at the top, but costs only the child when it is found in one.
    const Case cases[] = {
        { "no count", Bytes().Text("Top"), true, "Top" },
        { "count 0", Outline("Top", 0), true, "Top" },
        { "count above the limit", Outline("Top", 10'000'001).Raw(norway), false, "" },
        { "more children than bytes", Outline("Top", 2).Raw(Bytes().Chunk(Outline("Europe", 5).Raw(norway))).Raw(asia),
            true, "Top(Asia)" },
        { "a child past the end", Outline("Top", 2).Raw(Bytes().Chunk(Outline("Europe", 3).Raw(norway))).Raw(asia),
            true, "Top(Europe(Norway),Asia)" },
        { "a child over the limit", Outline("Top", 2).Raw(Bytes().Chunk(Outline("Europe", 10'000'001))).Raw(asia), true,
            "Top(Asia)" },
    };
    for (const Case& c : cases) {
        WriteFile(TestPath("case.vto"), ObjectFileBytes(kOutlineFileId, c.content));
        TreeOutlineNode loaded;
        // An unnamed child from before the load: if LoadPath kept it, the first case would read
        // "Top()" instead of "Top".
        loaded.children.push_back(std::make_unique<TreeOutlineNode>());
        ASSERT_EQ(loaded.LoadPath(TestPath("case.vto"), {}, kOutlineFileId), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(Describe(loaded), c.outline) << c.what;
        }
    }
}

// Each level is a call on the stack: deep files fail instead of
// exhausting it, and no file is written that could not be read.
TEST(TreeOutline, NestingStopsAtSixtyFourLevels)
{
    struct Case {
        int depth;
        bool loads;
    };
    // 64 is the deepest nesting accepted and 65 the first refused.
    const Case cases[] = { { 64, true }, { 65, false }, { 100'000, false } };
    for (const Case& c : cases) {
        WriteFile(TestPath("deep.vto"), NestedFile(c.depth));
        TreeOutlineNode loaded;
        EXPECT_EQ(loaded.LoadPath(TestPath("deep.vto"), {}, kOutlineFileId), c.loads) << c.depth;
    }

    TreeOutlineNode top;
    TreeOutlineNode* level = &top;
    // Counting starts at 1 because top is itself a level: 64 additions make 65 levels, one too
    // many to save.
    for (int i = 1; i < 65; ++i)
        level = level->children.emplace_back(std::make_unique<TreeOutlineNode>()).get();
    WriteFile(TestPath("kept.vto"), "old");
    EXPECT_FALSE(top.SavePath(TestPath("kept.vto"), {}, kOutlineFileId));
    EXPECT_EQ(ReadFile(TestPath("kept.vto")), "old");
}

// Root with a leaf Europe, then branches Europe (holding branch Norway)
// and Asia (holding a leaf).
class ExpandedStateTest : public ::testing::Test {
protected:
    ExpandedStateTest()
    {
        // This leaf has the same name as the branch added next and comes before it, so a search by
        // name alone would stop at the wrong node.
        root.AddChild("Europe")->data = &root;
        europe = root.AddChild("Europe");
        norway = europe->FindOrAddPath({ "Norway", "Bergen" }, &root)->parent;
        asia = root.FindOrAddPath({ "Asia", "Tokyo" }, &root)->parent;
    }

    TreeViewNode root;
    // These three point at nodes inside root's tree; the fixture does not free them.
    TreeViewNode* europe;
    TreeViewNode* norway;
    TreeViewNode* asia;
};

TEST_F(ExpandedStateTest, RestoreOpensTheNamedBranches)
{
    root.expanded = europe->expanded = norway->expanded = true;
    const std::unique_ptr<TreeOutlineNode> outline = SaveExpandedState(root);
    // Root has no name, so the text starts at the bracket. Asia is closed and does not appear.
    EXPECT_EQ(Describe(*outline), "(Europe(Norway))");
    root.expanded = europe->expanded = norway->expanded = false;

    // The result counts the nodes opened, the starting node included: root, Europe and Norway.
    EXPECT_EQ(RestoreExpandedState(root, outline.get()), 3);
    EXPECT_TRUE(europe->expanded && norway->expanded);
    EXPECT_FALSE(root.children[0]->expanded) << "a leaf is not the branch";
    EXPECT_FALSE(asia->expanded);
    EXPECT_EQ(RestoreExpandedState(root, nullptr), 0);

    // All 101 children are branches named Europe and would match, yet only the folder itself
    // opens, which gives the count of 1.
    TreeViewNode folder;
    for (int i = 0; i < 101; ++i)
        folder.AddChild("Europe")->AddChild("leaf");
    EXPECT_EQ(RestoreExpandedState(folder, outline.get()), 1) << "a large folder is not searched";
    EXPECT_TRUE(folder.expanded);
    EXPECT_FALSE(folder.children[0]->expanded);
}

TEST_F(ExpandedStateTest, MergeKeepsBranchesTheTreeDoesNotHold)
{
    // The outline starts as "(Atlantis,Europe(Norway))". Atlantis has no node in the tree, so
    // nothing says it was closed and it stays. Norway has a node, and that node is closed, so it
    // goes.
    TreeOutlineNode outline;
    outline.children.push_back(std::make_unique<TreeOutlineNode>());
    outline.children.back()->name = "Atlantis";
    outline.children.push_back(std::make_unique<TreeOutlineNode>());
    outline.children.back()->name = "Europe";
    outline.children.back()->children.push_back(std::make_unique<TreeOutlineNode>());
    outline.children.back()->children.back()->name = "Norway";

    // Nothing sets root.expanded here: the merge looks at root's children all the same.
    europe->expanded = true;
    asia->expanded = true;
    MergeExpandedState(root, outline);
    EXPECT_EQ(Describe(outline), "(Atlantis,Europe,Asia)") << "Norway closed, Asia opened";

    // Europe the branch is now closed and leaves the outline; the leaf of that name must not keep
    // it there.
    europe->expanded = false;
    MergeExpandedState(root, outline);
    EXPECT_EQ(Describe(outline), "(Atlantis,Asia)");
}

} // namespace
