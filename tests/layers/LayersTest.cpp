/*
 * Tests the layer check first on the program's own source tree and then on small trees written to
 * the temporary directory. The small trees share one graph, kGraph, and go through CheckTree,
 * which writes the files, runs the check and removes the tree again. Expected violations are
 * compared as whole strings, so a change to the wording or the line numbers of a message shows
 * here. The parser has its own cases for rejected and accepted text.
 */
#include "tests/layers/LayerCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using ostrel::layers::CheckLayers;
using ostrel::layers::LayerGraph;
using ostrel::layers::LayerReport;
using ostrel::layers::ReadLayerGraph;

// Ends each string with a newline. It serves both to print violations and to write the contents of
// test files, where the position in the vector plus one is the line number.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(Layers, TheSourceTreeKeepsToTheDeclaredGraph)
{
    std::ifstream in(OSTREL_LAYERS_FILE);
    ASSERT_TRUE(in) << OSTREL_LAYERS_FILE;
    LayerGraph graph;
    std::string error;
    ASSERT_TRUE(ReadLayerGraph(in, graph, error)) << error;
    // An empty graph would give no violations and let the test pass without checking a file.
    ASSERT_FALSE(graph.libraries.empty());

    const LayerReport report = CheckLayers(OSTREL_SOURCE_DIR, graph);
    // A lower bound, not a count: it fails if files or includes are no longer recognised, which
    // would otherwise look like a tree without violations.
    EXPECT_GT(report.includesChecked, 100);
    EXPECT_TRUE(report.violations.empty()) << Lines(report.violations);
}

// A small tree of libraries shaped like the program's.
constexpr const char* kGraph = "library platform platform\n"
                               "library core core platform\n"
                               "library charts charts core\n"
                               "library instruments instruments core\n"
                               "library view charts/view charts instruments\n"
                               "library app app view\n";

using Files = std::map<std::string, std::vector<std::string>>;

// Writes the files, their lines given one by one, into a fresh tree named
// after the case and checks it against kGraph; the violations sorted.
LayerReport CheckTree(const std::string& name, const Files& files)
{
    // The name is part of the path, so cases running side by side need different names.
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "layers" / name;
    std::filesystem::remove_all(root);
    // All folders of kGraph must exist, even for a case that puts no file in them; otherwise
    // reports of missing folders would mix with the expected violations.
    for (const char* folder : { "platform", "core", "charts", "instruments", "charts/view", "app" })
        std::filesystem::create_directories(root / folder);
    for (const auto& [file, lines] : files) {
        std::filesystem::create_directories((root / file).parent_path());
        // The temporary stream is closed at the end of the statement, so the contents are on disk
        // before CheckLayers reads them.
        std::ofstream(root / file) << Lines(lines);
    }
    std::istringstream in(kGraph);
    LayerGraph graph;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a report.
    EXPECT_TRUE(ReadLayerGraph(in, graph, error)) << error;
    LayerReport report = CheckLayers(root, graph);
    // CheckLayers lists forbidden library includes before folder cycles, and cycles edge by edge.
    // Sorting lets a case state its expectation in plain string order.
    std::sort(report.violations.begin(), report.violations.end());
    std::filesystem::remove_all(root);
    return report;
}

TEST(LayerCheck, ReportsEveryIncludeOfALibraryNotDependedOn)
{
    struct Case {
        const char* what;
        Files files;
        std::vector<std::string> violations;
    };
    // The nested case works in both directions: view may include charts, on which it depends, but
    // charts may not include view although view's folder lies inside its own. In the last case,
    // Text.moc and tests/support/Home.h are quoted but lie in no library folder, and the other two
    // lines are not quoted includes at all.
    const Case cases[] = {
        { "upward, with file and line",
            { { "core/text/Text.cpp", { "#include \"core/text/Text.h\"", "", "#include \"app/Startup.h\"" } } },
            { "core/text/Text.cpp:3: includes \"app/Startup.h\": core does not depend on app" } },
        { "down through other libraries",
            { { "app/Startup.cpp", { "#include \"platform/Clock.h\"", "#include \"charts/quickchart/Chart.h\"" } } },
            {} },
        { "sideways between libraries of one height",
            { { "charts/drawing/Icon.h", { "#  include  \"instruments/sentences/Rmc.h\"" } } },
            { "charts/drawing/Icon.h:1: includes \"instruments/sentences/Rmc.h\": charts does not depend on "
              "instruments" } },
        { "into a library nested in the folder of a lower one",
            { { "charts/quickchart/Chart.cpp", { "#include \"charts/view/View.h\"" } },
                { "charts/view/View.cpp", { "#include \"charts/quickchart/Chart.h\"", "#include \"core/A.h\"" } } },
            { "charts/quickchart/Chart.cpp:1: includes \"charts/view/View.h\": charts does not depend on view" } },
        { "not a library include",
            { { "core/text/Text.cpp",
                { "#include \"Text.moc\"", "#include <app/Startup.h>", "// #include \"app/Startup.h\"",
                    "#include \"tests/support/Home.h\"" } } },
            {} },
    };
    // Numbers the trees case0, case1 and so on; the description is used in the failure message
    // instead, as it is not fit for a folder name.
    int index = 0;
    for (const Case& c : cases)
        EXPECT_EQ(CheckTree("case" + std::to_string(index++), c.files).violations, c.violations) << c.what;
}

TEST(LayerCheck, ReportsFoldersOfALibraryThatIncludeEachOther)
{
    const Files files {
        { "core/geo/Format.h", { "#include \"core/units/Units.h\"" } },
        { "core/units/Units.cpp", { "#include \"core/units/Units.h\"", "#include \"core/geo/Format.h\"" } },
        // Around three folders, and a folder that only includes into the cycle.
        { "instruments/a/A.h", { "#include \"instruments/b/B.h\"" } },
        { "instruments/b/B.h", { "#include \"instruments/c/C.h\"" } },
        { "instruments/c/C.h", { "#include \"instruments/a/A.h\"" } },
        { "instruments/d/D.h", { "#include \"instruments/a/A.h\"" } },
        // The library's own folder counts as a folder.
        { "app/Startup.cpp", { "#include \"app/dialogs/Dialog.h\"" } },
        { "app/dialogs/Dialog.cpp", { "#include \"app/Startup.h\"" } },
    };
    // Must be in sorted order, as CheckTree returns it. Uppercase sorts before lowercase, so
    // app/Startup.cpp precedes app/dialogs/Dialog.cpp.
    const std::vector<std::string> expected {
        "app/Startup.cpp:1: includes \"app/dialogs/Dialog.h\": the folders app, app/dialogs include each other",
        "app/dialogs/Dialog.cpp:1: includes \"app/Startup.h\": the folders app, app/dialogs include each other",
        "core/geo/Format.h:1: includes \"core/units/Units.h\": the folders core/geo, core/units include each other",
        "core/units/Units.cpp:2: includes \"core/geo/Format.h\": the folders core/geo, core/units include each other",
        "instruments/a/A.h:1: includes \"instruments/b/B.h\": the folders instruments/a, instruments/b, "
        "instruments/c include each other",
        "instruments/b/B.h:1: includes \"instruments/c/C.h\": the folders instruments/a, instruments/b, "
        "instruments/c include each other",
        "instruments/c/C.h:1: includes \"instruments/a/A.h\": the folders instruments/a, instruments/b, "
        "instruments/c include each other",
    };
    EXPECT_EQ(CheckTree("cycles", files).violations, expected);
}

TEST(LayerGraph, RejectsUnknownLinesAndUndeclaredDependencies)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { "library core core platform\n", "core depends on platform, which is not declared" },
        { "library platform platform\nlibary core core platform\n",
            "line 2 is not a library: libary core core platform" },
        { "library platform\n", "line 1 is not a library: library platform" },
        { "unit charts/quickchart charts/chunks\n", "line 1 is not a library: unit charts/quickchart charts/chunks" },
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        LayerGraph graph;
        std::string error;
        EXPECT_FALSE(ReadLayerGraph(in, graph, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }

    std::istringstream in(kGraph);
    LayerGraph graph;
    std::string error;
    ASSERT_TRUE(ReadLayerGraph(in, graph, error)) << error;
    // ASSERT, since the lines below index the vector and would read past its end if it were
    // shorter.
    ASSERT_EQ(graph.libraries.size(), 6u);
    // The fifth library is the telling one: its folder has two parts and differs from its name,
    // and it has two dependencies.
    EXPECT_EQ(graph.libraries[4].name, "view");
    EXPECT_EQ(graph.libraries[4].folder, "charts/view");
    EXPECT_EQ(graph.libraries[4].depends, (std::vector<std::string> { "charts", "instruments" }));
}

TEST(LayerGraph, AMissingLibraryFolderIsReported)
{
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "layers-missing";
    std::filesystem::remove_all(root);
    // Only platform is created. It is empty and adds nothing to the report, so the missing folder
    // of core must be the single violation, and the check must return instead of throwing.
    std::filesystem::create_directories(root / "platform");
    std::istringstream in("library platform platform\nlibrary core core platform\n");
    LayerGraph graph;
    std::string error;
    ASSERT_TRUE(ReadLayerGraph(in, graph, error)) << error;
    EXPECT_EQ(CheckLayers(root, graph).violations, std::vector<std::string> { "core: the folder of core is missing" });
    std::filesystem::remove_all(root);
}

} // namespace
