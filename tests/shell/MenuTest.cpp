/*
 * Tests the menu tree from the bottom up: first how a text such as "Units:Metric" is split into
 * branches and a leaf and how branches are found again, then the menus built on it, with their
 * titles, contexts, icons and owners. A node's data decides its role: null means a branch,
 * anything else an entry. Nodes made with new are handed to the tree, which deletes them with
 * itself.
 */
#include "shell/ActionSheetMenu.h"
#include "shell/OwnerLife.h"
#include "shell/TreeViewNode.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lists the direct children only, in the order they were added.
std::vector<std::string> Texts(const TreeViewNode& node)
{
    std::vector<std::string> texts;
    for (const TreeViewNode* child : node.children)
        texts.push_back(child->text);
    return texts;
}

class Leaf : public TreeViewNode {
public:
    explicit Leaf(const std::string& leafText, bool* destroyed = nullptr)
        : m_destroyed(destroyed)
    {
        text = leafText;
        // Any non-null value would do. With null this node would count as a branch, and later
        // paths could be added below it.
        data = this;
    }
    ~Leaf() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

private:
    bool* m_destroyed;
};

TEST(TreeViewNodeTest, AddByPathCreatesAndReusesBranches)
{
    TreeViewNode root;
    // Blanks around each part are dropped, giving "Nautical" below "Units". That is why the next
    // line finds the same branch instead of making a second one.
    root.AddByPath(new Leaf(" Units : Nautical "), ':');
    root.AddByPath(new Leaf("Units:Metric"), ':');
    root.AddByPath(new Leaf("Units:Heights:Feet"), ':');
    root.AddByPath(new Leaf("Edit"), ':');
    EXPECT_EQ(Texts(root), (std::vector<std::string> { "Units", "Edit" }));
    TreeViewNode* units = root.children[0];
    EXPECT_EQ(units->data, nullptr) << "a branch";
    EXPECT_EQ(Texts(*units), (std::vector<std::string> { "Nautical", "Metric", "Heights" }));
    EXPECT_EQ(units->children[0]->parent, units);
    // The path is put together from the texts on the way down, although the leaf itself now holds
    // only "Feet".
    EXPECT_EQ(units->children[2]->children[0]->GetPath(), "Units:Heights:Feet");
}

TEST(TreeViewNodeTest, SameTextsAreNotMergedAndLeavesAreNotBranches)
{
    TreeViewNode root;
    root.AddByPath(new Leaf("A"), ':');
    // The first A is an entry and cannot take children, so a branch of the same name is made
    // beside it. The next call reuses that branch but adds a second B, because entries are never
    // merged.
    root.AddByPath(new Leaf("A:B"), ':');
    root.AddByPath(new Leaf("A:B"), ':');
    ASSERT_EQ(Texts(root), (std::vector<std::string> { "A", "A" }));
    EXPECT_NE(root.children[0]->data, nullptr);
    EXPECT_EQ(root.children[1]->data, nullptr);
    EXPECT_EQ(Texts(*root.children[1]), (std::vector<std::string> { "B", "B" }));

    TreeViewNode flat;
    // Separator 0 turns splitting off, so the colon stays part of the text.
    flat.AddByPath(new Leaf("A:B"), 0);
    EXPECT_EQ(Texts(flat), (std::vector<std::string> { "A:B" }));
    // With nothing before the first separator no branch is made, and the rest is added as it
    // stands, without being split at its second colon.
    flat.AddByPath(new Leaf(":C:D"), ':');
    EXPECT_EQ(flat.children[1]->text, "C:D") << "an empty head adds the rest here";
}

TEST(TreeViewNodeTest, FindByPath)
{
    TreeViewNode root;
    root.AddByPath(new Leaf("Units:Heights:Feet"), ':');
    // An entry with the same text as the branch, there to show that the search passes over it.
    root.AddByPath(new Leaf("Units"), ':');
    // An empty path names the node the search starts from.
    EXPECT_EQ(root.FindByPath("", ':'), &root);
    EXPECT_EQ(root.FindByPath("Units", ':'), root.children[0]);
    EXPECT_EQ(root.FindByPath("Units:Heights", ':')->text, "Heights");
    EXPECT_EQ(root.FindByPath("Units:Heights:Feet", ':'), nullptr) << "leaves are not branches";
    EXPECT_EQ(root.FindByPath("Nothing", ':'), nullptr);

    TreeViewNode dashed;
    dashed.AddByPath(new Leaf(" - :x"), ':');
    EXPECT_EQ(dashed.FindByPath(":", ':'), nullptr);
}

TEST(TreeViewNodeTest, DeletesItsChildren)
{
    bool destroyed = false;
    {
        TreeViewNode root;
        // Only the leaf reports its end, so the flag is set only if deletion goes down through
        // both branches, A and B.
        root.AddByPath(new Leaf("A:B:C", &destroyed), ':');
    }
    EXPECT_TRUE(destroyed);
}

TEST(ActionSheetMenuTest, TitleEntriesAndSubmenus)
{
    // A title becomes the first child, as a disabled entry, so the entries added here start at
    // index 1.
    CMenuTree menu("Chart", nullptr);
    int chosen = 0;
    menu.AddFunc("Edit", [&] { chosen = 1; });
    // The middle argument is a number here, and 5 comes out as the kCurrent appearance checked
    // below.
    menu.AddFunc("Units:Metric", 5, [&] { chosen = 2; });
    menu.AddFunc("Units:Nautical", [&] { chosen = 3; });
    ASSERT_EQ(Texts(menu.root), (std::vector<std::string> { "Chart", "Edit", "Units" }));
    EXPECT_EQ(menu.root.children[0]->appearance, Appearance::kDisabled);
    EXPECT_EQ(Texts(*menu.root.children[2]), (std::vector<std::string> { "Metric", "Nautical" }));

    for (TreeViewNode* node : { menu.root.children[0], menu.root.children[1], menu.root.children[2]->children[0] })
        EXPECT_EQ(node->data, &menu);
    EXPECT_EQ(menu.root.children[2]->children[0]->appearance, Appearance::kCurrent);

    // The title is an item like the others, so it can be activated, but it has no action to run.
    static_cast<CActionSheetItem*>(menu.root.children[0])->activate();
    EXPECT_EQ(chosen, 0) << "the title does nothing";
    static_cast<CActionSheetItem*>(menu.root.children[2]->children[1])->activate();
    EXPECT_EQ(chosen, 3);
}

TEST(ActionSheetMenuTest, HiddenEntriesAreNotAdded)
{
    // An empty title adds no node, which is why the tree can be expected to be empty below.
    CMenuTree menu("", nullptr);
    // A hidden entry gives null, so a caller that keeps the pointer has to check it.
    EXPECT_EQ(menu.AddFunc("Hidden", Appearance::kHidden, [] {}), nullptr);
    EXPECT_TRUE(menu.root.children.empty());
}

// Callback for entries that take a context, which must point to an int: the cast checks nothing.
void Count(void* context)
{
    ++*static_cast<int*>(context);
}

TEST(ActionSheetMenuTest, TableRowsRunWithTheMenuContext)
{
    int count = 0;
    const CActionSheetMenu::Entry table[] = {
        { "One", Count, Appearance::kPlain },
        { "Hidden", Count, Appearance::kHidden },
        { "Two:Three", Count, Appearance::kGreen },
    };
    // The 3 is the number of rows, hidden one included. Without a separator argument the texts are
    // not split, so "Two:Three" stays one entry.
    CActionSheetMenu menu("Title", &count, table, 3);
    ASSERT_EQ(Texts(menu.root), (std::vector<std::string> { "Title", "One", "Two:Three" }))
        << "separator 0 keeps texts";
    for (TreeViewNode* node : menu.root.children)
        static_cast<CActionSheetItem*>(node)->activate();
    // Three nodes were activated, but the title does nothing, so only the two visible rows count.
    EXPECT_EQ(count, 2);
}

TEST(ActionSheetMenuTest, VoidEntriesTakeTheMenuContextUnlessGivenOne)
{
    int menuCount = 0;
    int ownCount = 0;
    CMenuTree menu("", &menuCount);
    // Without a context of its own the entry gets the menu's, here menuCount; the next one brings
    // ownCount and must leave the menu's alone.
    CActionSheetItemVoid* withMenuContext = menu.AddVoid("Layers:Up", Count, Appearance::kPlain);
    CActionSheetItemVoid* withOwnContext = menu.AddVoid("Layers:Down", Count, Appearance::kGreen, &ownCount);
    EXPECT_EQ(menu.AddVoid("Gone", Count, Appearance::kHidden), nullptr);
    ASSERT_NE(withMenuContext, nullptr);
    ASSERT_NE(withOwnContext, nullptr);
    EXPECT_EQ(Texts(*menu.root.children[0]), (std::vector<std::string> { "Up", "Down" }));
    EXPECT_EQ(withOwnContext->data, &menu);
    withMenuContext->activate();
    withOwnContext->activate();
    EXPECT_EQ(menuCount, 1);
    EXPECT_EQ(ownCount, 1);
}

// An owner that is no QObject.
struct PlainOwner {
    // A watch taken from this member tells when the object holding it is gone.
    OwnerLife life;
};

// Every kind of entry of a menu made for an owner, and its close callback,
// does nothing once the owner went, whatever kind of owner it was; a copy
// of an owner is another owner.
TEST(ActionSheetMenuTest, EntriesDieWithTheMenusOwner)
{
    // One kind of owner: make creates it and returns a watch on it, end destroys it.
    struct Owner {
        const char* what;
        std::function<LifeWatch()> make;
        std::function<void()> end;
    };
    // Declared outside the table because make and end reach the same owner through references to
    // these pointers.
    std::unique_ptr<QObject> object;
    std::unique_ptr<PlainOwner> plain;
    std::unique_ptr<PlainOwner> copied;
    const Owner owners[] = {
        { "a QObject",
            [&] {
                object = std::make_unique<QObject>();
                return LifeWatch(object.get());
            },
            [&] { object.reset(); } },
        { "a plain object",
            [&] {
                plain = std::make_unique<PlainOwner>();
                return LifeWatch(plain->life);
            },
            [&] { plain.reset(); } },
        { "an object copied from the owner outliving it",
            [&] {
                plain = std::make_unique<PlainOwner>();
                // The original stays alive when the copy is destroyed. If both shared one life,
                // the watch would still report a living owner and the entries would run.
                copied = std::make_unique<PlainOwner>(*plain);
                return LifeWatch(copied->life);
            },
            [&] { copied.reset(); } },
    };
    class Counted : public CMenuTree::CItem {
    public:
        explicit Counted(int& count)
            : CItem("Own kind", Appearance::kPlain)
            , m_count(count)
        { }

    protected:
        // Does not look at the owner itself, so activate() has to do that before it calls this.
        void Run() override { ++m_count; }

    private:
        int& m_count;
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.what);
        // The round with a living owner comes first and shows that the entries do count; without
        // it, a 0 after the owner's end would prove nothing.
        for (const bool ends : { false, true }) {
            int count = 0;
            int closed = 0;
            // The menu context is the same counter the other two entries use, so three working
            // entries add up to 3.
            CMenuTree menu("Title", &count);
            menu.owner = owner.make();
            std::vector<CActionSheetItem*> entries { menu.AddFunc("Function", [&count] { ++count; }),
                menu.AddVoid("Void", Count, Appearance::kPlain), menu.AddItem(new Counted(count)) };
            menu.closeCallback = [&closed] { ++closed; };
            if (ends)
                owner.end();
            for (CActionSheetItem* entry : entries)
                entry->activate();
            // Called in both rounds, since the close callback must fall silent with the owner just
            // like the entries.
            menu.RunCloseCallback();
            EXPECT_EQ(count, ends ? 0 : 3) << (ends ? "the owner went" : "the owner lives");
            EXPECT_EQ(closed, ends ? 0 : 1);
            // Destroys the owner of the living round before the next one starts. Where it has
            // already ended, resetting an empty pointer does nothing.
            owner.end();
        }
    }
}

TEST(ActionSheetMenuTest, IconsGoToSubmenusOnly)
{
    CMenuTree menu("", nullptr);
    menu.AddFunc("Settings:Units", [] {});
    menu.AddFunc("Help", [] {});
    menu.SetIconForPath("Settings", "qrc:/settings.svg");
    // This path names an entry and the next one names nothing; both calls must leave the tree as
    // it is.
    menu.SetIconForPath("Help", "qrc:/Help.svg");
    menu.SetIconForPath("Missing", "qrc:/x.svg");
    EXPECT_EQ(menu.root.children[0]->icon, "qrc:/settings.svg");
    EXPECT_EQ(menu.root.children[1]->icon, "") << "an entry is not a submenu";
}

} // namespace
