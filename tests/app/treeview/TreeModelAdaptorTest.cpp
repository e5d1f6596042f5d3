// The tree model adaptor over real item models, always watched by Qt's
// QAbstractItemModelTester: the flat rows, and the signals the flat model
// sends for each change of the tree.

#include "app/treeview/TreeModelAdaptor.h"
#include "app/treeview/DataChangeQueue.h"
#include "tests/app/treeview/NodeTreeModel.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using ostrel::test::LogCapture;
using ostrel::test::NodeTreeModel;
using Signals = std::vector<std::string>;

constexpr int kExpanded = CTreeModelAdaptor::ExpandedRole;
constexpr int kHasChildren = CTreeModelAdaptor::HasChildrenRole;
constexpr int kModelIndex = CTreeModelAdaptor::ModelIndexRole;

// Items of a QStandardItemModel from a description: "A(a1(x,y),a2),B".
void AddItems(QStandardItem* parent, const std::string& description, std::size_t& at)
{
    // Reads one list of siblings. `at` is shared by all levels of the recursion: a nested call
    // stops on the closing bracket and leaves it for its caller to skip. For "A(a1),B" the inner
    // call adds a1 and stops at ')', the outer one steps over it and the comma and goes on with B.
    while (at < description.size() && description[at] != ')') {
        std::string name;
        while (at < description.size() && std::string("(),").find(description[at]) == std::string::npos)
            name += description[at++];
        auto* item = new QStandardItem(QString::fromStdString(name));
        // The item joins its parent before its own children are read, so a model that is already
        // watched reports each item as an insertion of its own.
        parent->appendRow(item);
        if (at < description.size() && description[at] == '(') {
            AddItems(item, description, ++at);
            ++at; // ')'
        }
        if (at < description.size() && description[at] == ',')
            ++at;
    }
}

void Fill(QStandardItemModel& model, const std::string& description)
{
    // Appends to what the model already holds, so a second call adds further top-level rows after
    // the existing ones.
    std::size_t at = 0;
    AddItems(model.invisibleRootItem(), description, at);
}

// The adaptor over a source, with the tester, and the flat model's signals
// as short texts: "insert 1-2", "remove 1-4", "move 1-2 to 5",
// "change 3-5 [255]", "layout", "reset".
class Watched {
public:
    explicit Watched(QAbstractItemModel* source)
    {
        // The source is set before the connections are made, so the signals of this first filling
        // are not recorded.
        adaptor.setModel(source);
        QObject::connect(&adaptor, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int last) { Record("insert " + Range(first, last)); });
        QObject::connect(&adaptor, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int first, int last) { Record("remove " + Range(first, last)); });
        QObject::connect(&adaptor, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int row) {
                // The target is Qt's destination row, counted in the rows as they were before the
                // move.
                Record("move " + Range(first, last) + " to " + std::to_string(row));
            });
        QObject::connect(&adaptor, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                std::string text = "change " + Range(topLeft.row(), bottomRight.row()) + " [";
                for (int role : roles)
                    text += (text.back() == '[' ? "" : ",") + std::to_string(role);
                Record(text + "]");
            });
        QObject::connect(&adaptor, &QAbstractItemModel::layoutChanged, [this] { Record("layout"); });
        QObject::connect(&adaptor, &QAbstractItemModel::modelReset, [this] { Record("reset"); });
    }

    // The flat rows as "name@depth", expanded rows marked "+".
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < adaptor.rowCount(); ++row) {
            const QModelIndex flat = adaptor.index(row, 0);
            rows.push_back(flat.data().toString().toStdString() + "@" + std::to_string(adaptor.depthAtRow(row))
                + (adaptor.isExpanded(row) ? "+" : ""));
        }
        return rows;
    }

    // The signals since the last call.
    Signals Take() { return std::exchange(m_signals, {}); }

    // In Warning mode the tester does not abort but logs a line with "FAIL!", so the captured log
    // is the only place where its verdict can be read.
    bool TesterFailed() const { return log.Contains("FAIL!"); }

    QModelIndex Find(const char* name) const
    {
        // Searches the source, not the flat rows, so it also finds items that are hidden. It stops
        // at the first match, so names should be unique, and gives an invalid index when there is
        // none.
        const QModelIndexList found = adaptor.model()->match(adaptor.model()->index(0, 0), Qt::DisplayRole,
            QString::fromLatin1(name), 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    // The order of these members matters: the log has to capture before the tester starts to
    // write, and the tester needs the adaptor, which is built before it and destroyed after it.
    LogCapture log;
    CTreeModelAdaptor adaptor;
    QAbstractItemModelTester tester { &adaptor, QAbstractItemModelTester::FailureReportingMode::Warning };

private:
    static std::string Range(int first, int last) { return std::to_string(first) + "-" + std::to_string(last); }
    void Record(std::string text) { m_signals.push_back(std::move(text)); }

    Signals m_signals;
};

using Rows = std::vector<std::string>;

class TreeModelAdaptor : public ::testing::Test {
protected:
    // A(a1(x,y),a2),B with A and a1 expanded.
    void SetUp() override
    {
        Fill(source, "A(a1(x,y),a2),B(b1)");
        watched.adaptor.expand(watched.Find("a1")); // not visible yet: only recorded
        watched.adaptor.expand(watched.Find("A"));
        ASSERT_EQ(watched.Rows(), (Rows { "A@0+", "a1@1+", "x@2", "y@2", "a2@1", "B@0" }));
        // Drops the signals of the two expansions, so that each test sees only its own.
        watched.Take();
    }

    void TearDown() override { EXPECT_FALSE(watched.TesterFailed()); }

    // Declared before `watched`, which takes its address and is destroyed first.
    QStandardItemModel source;
    Watched watched { &source };
};

TEST_F(TreeModelAdaptor, CollapseHidesTheSubtreeInOneRemovalAndExpandRestoresIt)
{
    watched.adaptor.collapse(watched.Find("A"));
    // The four hidden rows 1-4 are a1, x, y and a2, gone in one removal. B moves up to row 1,
    // which is why the last change is for that row.
    EXPECT_EQ(watched.Take(), (Signals { "remove 1-4", "change 0-0 [252]", "change 1-1 [255]" }));
    EXPECT_EQ(watched.Rows(), (Rows { "A@0", "B@0" }));

    // a1 kept its expansion while hidden.
    watched.adaptor.expand(watched.Find("A"));
    // Expansion comes back level by level: first a1 and a2 as rows 1-2, then x and y under a1 as
    // rows 2-3, which pushes a2 down to row 4.
    EXPECT_EQ(watched.Take(), (Signals { "change 0-0 [252]", "insert 1-2", "insert 2-3" }));
    EXPECT_EQ(watched.Rows(), (Rows { "A@0+", "a1@1+", "x@2", "y@2", "a2@1", "B@0" }));
}

TEST_F(TreeModelAdaptor, RemovingAnExpandedItemRemovesItsRowsInOneBlock)
{
    source.removeRow(0);
    // Rows 0-4 are A with all its visible descendants; B then stands at row 0 and gets the change.
    EXPECT_EQ(watched.Take(), (Signals { "remove 0-4", "change 0-0 [255]" }));
    EXPECT_EQ(watched.Rows(), (Rows { "B@0" }));
    // Its expansion went with it.
    Fill(source, "A(a1)");
    watched.Take();
    // The new A has the same name and a child, yet shows collapsed: expansion belongs to the item
    // and not to its name.
    EXPECT_EQ(watched.Rows(), (Rows { "B@0", "A@0" }));
}

TEST_F(TreeModelAdaptor, InsertingUnderACollapsedParentOnlyMarksIt)
{
    struct Case {
        const char* parent;
        Signals expected;
    };
    // Neither insertion may add a flat row. B stands at row 5 and is itself shown, so its row is
    // announced as changed; b1 lies hidden under the collapsed B, so nothing is sent.
    const Case cases[] = {
        { "B", { "change 5-5 [253]" } }, // visible, collapsed
        { "b1", {} }, // not visible
    };
    for (const Case& c : cases) {
        source.itemFromIndex(watched.Find(c.parent))->appendRow(new QStandardItem("new"));
        EXPECT_EQ(watched.Take(), c.expected) << c.parent;
    }
    EXPECT_EQ(watched.Rows(), (Rows { "A@0+", "a1@1+", "x@2", "y@2", "a2@1", "B@0" }));
}

TEST(TreeModelAdaptorLayout, SortingAProxyRelaysTheRows)
{
    // Leaves only, and a parent whose children are leaves: the children of
    // a leaf have no columns.
    QStandardItemModel leaves;
    Fill(leaves, "c,a,p(z,y),b");
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&leaves);
    Watched sorted(&proxy);
    sorted.adaptor.expand(sorted.Find("p"));
    sorted.Take();

    proxy.sort(0);
    EXPECT_EQ(sorted.Rows(), (Rows { "a@0", "b@0", "c@0", "p@0+", "y@1", "z@1" }));
    // One change covers all six rows, because sorting may put another item on each of them.
    EXPECT_EQ(sorted.Take(), (Signals { "change 0-5 []", "layout" }));

    // The children of p alone.
    leaves.itemFromIndex(proxy.mapToSource(sorted.Find("p")))->appendRow(new QStandardItem("x"));
    sorted.Take();
    // The new x was appended after z and y in the source; the proxy sorts it in by itself, so it
    // appears before y.
    EXPECT_EQ(sorted.Rows(), (Rows { "a@0", "b@0", "c@0", "p@0+", "x@1", "y@1", "z@1" }));
    EXPECT_FALSE(sorted.TesterFailed());
}

TEST_F(TreeModelAdaptor, ARootIndexShowsItsChildrenAtTheTop)
{
    // A new root forgets expansion.
    watched.adaptor.setRootIndex(watched.Find("A"));
    EXPECT_EQ(watched.Rows(), (Rows { "a1@0", "a2@0" }));
    watched.adaptor.expandRow(0);
    EXPECT_EQ(watched.Rows(), (Rows { "a1@0+", "x@1", "y@1", "a2@0" }));
    // With A as the root the flat rows are a1, x, y and a2, so row 3 leads back to a2. B lies
    // outside that root and has no flat row, hence the invalid index.
    EXPECT_EQ(watched.adaptor.mapToModel(watched.adaptor.index(3, 0)), watched.Find("a2"));
    EXPECT_FALSE(watched.adaptor.mapFromModel(watched.Find("B")).isValid());
    // The root's own children come and go at the top.
    source.itemFromIndex(watched.Find("A"))->appendRow(new QStandardItem("a3"));
    source.itemFromIndex(watched.Find("A"))->removeRow(0);
    // Removing a1 took x and y along, though only one source row went, and a3 joined at the end.
    EXPECT_EQ(watched.Rows(), (Rows { "a2@0", "a3@0" }));
    watched.adaptor.resetRootIndex();
    EXPECT_EQ(watched.Rows(), (Rows { "A@0", "B@0" }));
}

TEST(TreeModelAdaptorSource, ADestroyedSourceLeavesAnEmptyModel)
{
    auto source = std::make_unique<QStandardItemModel>();
    Fill(*source, "A(a1),B");
    Watched watched(source.get());
    watched.adaptor.expandRow(0);
    // Starts with a non-null pointer, so that the null below must have come with the signal.
    QAbstractItemModel* announced = source.get();
    QObject::connect(&watched.adaptor, &CTreeModelAdaptor::modelChanged,
        [&announced](QAbstractItemModel* model) { announced = model; });
    source.reset();
    EXPECT_EQ(announced, nullptr);
    EXPECT_EQ(watched.adaptor.model(), nullptr);
    EXPECT_EQ(watched.adaptor.rowCount(), 0);
    EXPECT_FALSE(watched.adaptor.isExpanded(QModelIndex()));
    EXPECT_FALSE(watched.TesterFailed());
}

// A source whose branch "lazy" reports children it only fetches when asked.
class LazyModel : public QStandardItemModel {
public:
    bool hasChildren(const QModelIndex& parent) const override
    {
        // Until the fetch, "lazy" claims children although its row count is still 0, so that it
        // can be expanded; afterwards the real count decides.
        return IsLazy(parent) ? !fetched || rowCount(parent) > 0 : QStandardItemModel::hasChildren(parent);
    }
    bool canFetchMore(const QModelIndex& parent) const override { return IsLazy(parent) && !fetched; }
    void fetchMore(const QModelIndex& parent) override
    {
        if (!canFetchMore(parent))
            return;
        // Set before the rows are added, so that a watcher asking canFetchMore during the
        // insertion already gets false and does not start a second fetch.
        fetched = true;
        ++fetches;
        itemFromIndex(parent)->appendRows({ new QStandardItem("one"), new QStandardItem("two") });
    }

    bool fetched = false;
    int fetches = 0;

private:
    bool IsLazy(const QModelIndex& index) const { return index.data().toString() == QLatin1String("lazy"); }
};

TEST(TreeModelAdaptorLazy, ExpandingFetchesTheChildren)
{
    LazyModel source;
    Fill(source, "lazy,other");
    Watched watched(&source);
    // Attaching the adaptor and its tester must not fetch; only expanding may.
    EXPECT_EQ(source.fetches, 0);

    watched.adaptor.expandRow(0);
    EXPECT_EQ(source.fetches, 1);
    EXPECT_EQ(watched.Rows(), (Rows { "lazy@0+", "one@1", "two@1", "other@0" }));
    EXPECT_FALSE(watched.TesterFailed());
}

TEST(DataChangeQueue, MergesChangesThatCoverAnEndOfAnEarlierOne)
{
    QStandardItemModel rows(10, 1);
    const auto range = [&](int first, int last) { return std::pair(rows.index(first, 0), rows.index(last, 0)); };
    struct Case {
        std::pair<int, int> first;
        std::pair<int, int> second;
        std::vector<std::pair<int, int>> merged;
    };
    // Two changes merge when the second covers the first or last row of the first. 3-6 covers row
    // 4, the end of 2-4, and gives 2-6; 2-4 covers row 3, the start of 3-6. 3-4 covers neither end
    // of 2-6, and 5-6 only adjoins 2-4, so those pairs stay separate.
    const Case cases[] = {
        { { 2, 4 }, { 3, 6 }, { { 2, 6 } } },
        { { 3, 6 }, { 2, 4 }, { { 2, 6 } } },
        { { 2, 6 }, { 3, 4 }, { { 2, 6 }, { 3, 4 } } }, // strictly inside
        { { 2, 4 }, { 5, 6 }, { { 2, 4 }, { 5, 6 } } },
    };
    for (const Case& c : cases) {
        CDataChangeQueue queue;
        const auto [a, b] = range(c.first.first, c.first.second);
        queue.Append(a, b, { 1 });
        const auto [d, e] = range(c.second.first, c.second.second);
        queue.Append(d, e, { 2, 1 });
        std::vector<std::pair<int, int>> merged;
        for (const CDataChangeQueue::Change& change : queue.TakeMerged())
            merged.emplace_back(change.topLeft.row(), change.bottomRight.row());
        EXPECT_EQ(merged, c.merged) << c.first.first << ".." << c.first.second;
    }
    CDataChangeQueue queue;
    queue.Append(rows.index(2, 0), rows.index(4, 0), { 1 });
    queue.Append(rows.index(3, 0), rows.index(6, 0), { 2, 1 });
    // The roles of merged changes are joined without duplicates: 1 together with 2 and 1 gives 1
    // and 2.
    EXPECT_EQ(queue.TakeMerged().value(0).roles, (QList<int> { 1, 2 }));
    // The first call emptied the queue.
    EXPECT_TRUE(queue.TakeMerged().isEmpty());
}

// ---- Moves and random operations, on a model that moves rows

// The visible pre-order computed afresh from the source and the adaptor's
// expanded set, as the adaptor's Rows() gives it.
void VisibleRows(const CTreeModelAdaptor& adaptor, const QModelIndex& parent, int depth, Rows& rows)
{
    // Asks the adaptor which nodes are expanded but takes the order and depth from the source. A
    // comparison with Rows() therefore checks the flat rows against the expansion the adaptor
    // claims, not whether that expansion is right.
    const QAbstractItemModel* model = adaptor.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        const bool expanded = adaptor.isExpanded(child);
        rows.push_back(child.data().toString().toStdString() + "@" + std::to_string(depth) + (expanded ? "+" : ""));
        if (expanded)
            VisibleRows(adaptor, child, depth + 1, rows);
    }
}

TEST(TreeModelAdaptorMoves, MovingTheLastChildOutCollapsesTheParent)
{
    NodeTreeModel source;
    const QModelIndex p = source.Insert({}, 0, "P");
    source.Insert(p, 0, "c");
    source.Insert({}, 1, "Q");
    Watched watched(&source);
    watched.adaptor.expand(p);
    ASSERT_EQ(watched.Rows(), (Rows { "P@0+", "c@1", "Q@0" }));
    watched.Take();

    // Row 2 of the root is the place after Q, counted before the move. In the flat rows P, c, Q
    // the same place is 3, hence "move 1-1 to 3".
    ASSERT_TRUE(source.Move(source.index(0, 0, p), {}, 2));
    EXPECT_EQ(watched.Rows(), (Rows { "P@0", "Q@0", "c@0" }));
    const Signals sent = watched.Take();
    EXPECT_EQ(sent.front(), "move 1-1 to 3");
    // P lost its only child, so its row has to be announced as changed too; the test leaves open
    // at which point among the signals.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "change 0-0 [252,253]"), sent.end()) << testing::PrintToString(sent);
    EXPECT_FALSE(watched.adaptor.isExpanded(p));
    EXPECT_FALSE(watched.TesterFailed());
}

TEST(TreeModelAdaptorMoves, RandomOperationsKeepTheVisiblePreOrder)
{
    NodeTreeModel source;
    Watched watched(&source);
    // The fixed seed gives the same sequence on each run with the same standard library, so a
    // failing step number can be reproduced.
    std::mt19937 random(20261213);
    // The count must be at least 1. It is, as the node list contains the root and the row choices
    // add one to the row count.
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    // Every node, the root (invalid) first.
    const auto allNodes = [&] {
        std::vector<QModelIndex> nodes { QModelIndex() };
        // Walks by position because the list grows while it is read: each node appends its
        // children, so the tree comes out level by level.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            for (int row = 0; row < source.rowCount(nodes[i]); ++row)
                nodes.push_back(source.index(row, 0, nodes[i]));
        }
        return nodes;
    };
    int names = 0;
    for (int step = 0; step < 10000; ++step) {
        // Collected anew at each step, since plain indexes do not survive a change of the tree.
        const std::vector<QModelIndex> nodes = allNodes();
        const QModelIndex node = nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))];
        std::string operation;
        // The tree grows to some 80 nodes and stays about that size.
        const double growth = nodes.size() < 80 ? 8 : 1;
        // The weights are for insert, remove, move, expand and collapse. Below 80 nodes an
        // insertion has 8 chances in 17, from then on 1 in 10, the same as a removal, which can
        // take a whole subtree.
        std::discrete_distribution<int> operations({ growth, 1, 3, 4, 1 });
        switch (operations(random)) {
        case 0:
            operation = "insert";
            // The extra position is the one after the last child.
            source.Insert(node, pick(source.rowCount(node) + 1), QString::number(++names));
            break;
        case 1:
            operation = "remove";
            // The root can be drawn as well, but it can be neither removed nor moved; such a step
            // changes nothing.
            if (node.isValid())
                source.Remove(node);
            break;
        case 2: {
            operation = "move";
            const QModelIndex destination = nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))];
            // The destination may lie inside the moved node. The model then refuses, and the
            // result is ignored because an unchanged tree must pass the same check.
            if (node.isValid())
                source.Move(node, destination, pick(source.rowCount(destination) + 1));
            break;
        }
        case 3:
            operation = "expand";
            watched.adaptor.expand(node);
            break;
        default:
            operation = "collapse";
            watched.adaptor.collapse(node);
            break;
        }
        Rows expected;
        VisibleRows(watched.adaptor, QModelIndex(), 0, expected);
        // Checked after each step and fatal, so the message names the first operation that went
        // wrong and not its consequences.
        ASSERT_EQ(watched.Rows(), expected) << "step " << step << ": " << operation;
        ASSERT_FALSE(watched.TesterFailed()) << "step " << step << ": " << operation;
    }
}

} // namespace
