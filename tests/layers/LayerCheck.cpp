/*
 * Reads a declared graph of libraries and checks the quoted includes of a source tree against it.
 * Layout resolves a path to its library and folder, and holds the transitive dependencies that
 * decide whether one library may use another. An include across libraries is judged at once, while
 * one between folders of the same library becomes an edge, and the edges are searched for cycles
 * after the last file is read. Libraries are compared by address, so the graph must stay alive and
 * unchanged during a check.
 */
#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace ostrel::layers {
namespace {

// A quoted include and where it stands.
struct Include {
    std::string file; // relative to the source root
    int line = 0;
    std::string target;
};

bool IsSourceFile(const std::filesystem::path& path)
{
    static const std::set<std::string> kExtensions { ".h", ".hpp", ".cpp", ".cc", ".inc" };
    return kExtensions.count(path.extension().string()) != 0;
}

// The path named by a line `#include "path"`; empty for any other line.
std::string QuotedInclude(const std::string& line)
{
    // Blanks may stand before the #, after it and after the word include, so `#  include  "a/B.h"`
    // gives a/B.h. A search that starts at the end of the line finds npos, which covers a bare "#"
    // or "#include".
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"')
        return {};
    // An unclosed quote gives an empty string, the same answer as for a line that is no include.
    const std::size_t end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

std::vector<Include> ReadIncludes(const std::filesystem::path& root, const std::string& file)
{
    std::vector<Include> includes;
    std::ifstream in(root / file);
    std::string text;
    // Lines are counted from 1 to match an editor. The text is not preprocessed, so an include in
    // a disabled #if branch is listed too.
    for (int line = 1; std::getline(in, text); ++line) {
        std::string target = QuotedInclude(text);
        if (!target.empty())
            includes.push_back({ file, line, std::move(target) });
    }
    return includes;
}

bool IsUnder(const std::string& path, const std::string& folder)
{
    // The slash test keeps charts2/A.h out of the folder charts. The size test comes first so that
    // the index after the folder name is within the path; it also means a folder is not under
    // itself.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Which library and which folder of it a path belongs to.
class Layout {
public:
    explicit Layout(const LayerGraph& graph)
        : m_graph(graph)
    {
        // Fills the transitive dependencies once, so that MayUse is a mere lookup. CollectBelow
        // reads m_graph, which is therefore declared, and so initialised, before m_below.
        for (const Library& library : graph.libraries)
            CollectBelow(library.name, m_below[library.name]);
    }

    // The library with the longest folder holding the path; null for none.
    const Library* LibraryOf(const std::string& path) const
    {
        const Library* found = nullptr;
        for (const Library& library : m_graph.libraries) {
            // With charts and charts/view both declared, charts/view/View.h matches both, and the
            // longer folder wins whatever the order of declaration.
            if (IsUnder(path, library.folder) && (!found || library.folder.size() > found->folder.size()))
                found = &library;
        }
        return found;
    }

    // The folder right below the library's folder that holds the path, or
    // the library's folder itself.
    std::string FolderOf(const Library& library, const std::string& path) const
    {
        // The path must lie under the library's folder, as LibraryOf establishes; the 1 skips the
        // slash. For the library folder charts, charts/quickchart/Chart.h gives charts/quickchart;
        // for app, app/Startup.cpp gives app.
        const std::string inside = path.substr(library.folder.size() + 1);
        const std::size_t slash = inside.find('/');
        return slash == std::string::npos ? library.folder : library.folder + "/" + inside.substr(0, slash);
    }

    bool MayUse(const Library& user, const Library& used) const { return m_below.at(user.name).count(used.name) != 0; }

private:
    void CollectBelow(const std::string& name, std::set<std::string>& below) const
    {
        for (const Library& library : m_graph.libraries) {
            if (library.name != name)
                continue;
            for (const std::string& lower : library.depends) {
                // Recursing only on a newly inserted name ends the walk when libraries depend on
                // each other in a circle, and visits a shared dependency once.
                if (below.insert(lower).second)
                    CollectBelow(lower, below);
            }
        }
    }

    const LayerGraph& m_graph;
    std::map<std::string, std::set<std::string>> m_below;
};

std::string Site(const Include& include)
{
    return include.file + ":" + std::to_string(include.line) + ": includes \"" + include.target + "\": ";
}

// The strongly connected sets of two or more folders (Tarjan's algorithm).
std::vector<std::set<std::string>> Cycles(const std::map<std::string, std::set<std::string>>& edges)
{
    std::map<std::string, int> index;
    std::map<std::string, int> lowLink;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::set<std::string>> cycles;
    int next = 0;
    // A std::function, because the lambda has to call itself by name. For a -> b -> c -> a and d
    // -> a, the visit from a numbers them 0, 1, 2; c sees a on the stack and takes 0, which b and
    // a inherit, so c, b and a are popped together. Then d finds a numbered but off the stack and
    // remains alone.
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        index[folder] = lowLink[folder] = next++;
        stack.push_back(folder);
        onStack.insert(folder);
        const auto out = edges.find(folder);
        if (out != edges.end()) {
            for (const std::string& to : out->second) {
                if (!index.count(to)) {
                    visit(to);
                    lowLink[folder] = std::min(lowLink[folder], lowLink[to]);
                } else if (onStack.count(to)) {
                    // A folder that has left the stack belongs to a finished component, and
                    // counting it would wrongly tie this one to it.
                    lowLink[folder] = std::min(lowLink[folder], index[to]);
                }
            }
        }
        // Some folder lower on the stack is reachable from here, so this one stays there until
        // that folder closes the component.
        if (lowLink[folder] != index[folder])
            return;
        std::set<std::string> component;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            component.insert(member);
        } while (member != folder);
        // A single folder is no cycle: CheckLayers adds no edge from a folder to itself.
        if (component.size() > 1)
            cycles.push_back(std::move(component));
    };
    for (const auto& [folder, out] : edges) {
        if (!index.count(folder))
            visit(folder);
    }
    return cycles;
}

std::string Joined(const std::set<std::string>& folders)
{
    std::string text;
    for (const std::string& folder : folders)
        text += (text.empty() ? "" : ", ") + folder;
    return text;
}

} // namespace

bool ReadLayerGraph(std::istream& in, LayerGraph& graph, std::string& error)
{
    graph = {};
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::istringstream words(text);
        std::string kind;
        // Blank lines are skipped but still counted, so the number in an error is that of the line
        // in the text.
        if (!(words >> kind))
            continue;
        std::vector<std::string> rest;
        for (std::string word; words >> word;)
            rest.push_back(word);
        if (kind == "library" && rest.size() >= 2) {
            graph.libraries.push_back({ rest[0], rest[1], { rest.begin() + 2, rest.end() } });
        } else {
            error = "line " + std::to_string(line) + " is not a library: " + text;
            return false;
        }
    }
    // Checked after the whole text is read, so a library may name a dependency that is declared
    // further down.
    for (const Library& library : graph.libraries) {
        for (const std::string& lower : library.depends) {
            const bool declared = std::any_of(graph.libraries.begin(), graph.libraries.end(),
                [&](const Library& other) { return other.name == lower; });
            if (!declared) {
                error = library.name + " depends on " + lower + ", which is not declared";
                return false;
            }
        }
    }
    return true;
}

LayerReport CheckLayers(const std::filesystem::path& root, const LayerGraph& graph)
{
    const Layout layout(graph);
    LayerReport report;

    std::vector<std::string> files;
    for (const Library& library : graph.libraries) {
        // Iterating a missing directory would throw, so it is reported and the other libraries are
        // still checked.
        if (!std::filesystem::is_directory(root / library.folder)) {
            report.violations.push_back(library.folder + ": the folder of " + library.name + " is missing");
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / library.folder)) {
            const std::string file = entry.path().lexically_relative(root).generic_string();
            // The walk through charts also enters charts/view. Comparing the owner leaves those
            // files to the nested library, so a file is not listed twice.
            if (entry.is_regular_file() && IsSourceFile(entry.path()) && layout.LibraryOf(file) == &library)
                files.push_back(file);
        }
    }
    // Directory iteration has no fixed order; sorting makes the order of the violations
    // repeatable.
    std::sort(files.begin(), files.end());

    // Includes between folders of one library: from, to, where.
    std::map<std::string, std::set<std::string>> folderEdges;
    std::map<std::pair<std::string, std::string>, std::vector<Include>> folderSites;
    for (const std::string& file : files) {
        const Library& library = *layout.LibraryOf(file);
        for (const Include& include : ReadIncludes(root, file)) {
            // The target is taken as a path from the source root and judged by its folder alone,
            // whether or not such a file exists.
            const Library* used = layout.LibraryOf(include.target);
            if (!used)
                continue;
            ++report.includesChecked;
            if (used != &library) {
                if (!layout.MayUse(library, *used))
                    report.violations.push_back(Site(include) + library.name + " does not depend on " + used->name);
                continue;
            }
            const std::string from = layout.FolderOf(library, file);
            const std::string to = layout.FolderOf(library, include.target);
            if (from != to) {
                folderEdges[from].insert(to);
                folderSites[{ from, to }].push_back(include);
            }
        }
    }

    for (const std::set<std::string>& cycle : Cycles(folderEdges)) {
        // An edge with both ends in one component lies on some cycle, so its includes are
        // reported. An edge that merely leads into the cycle from outside is not.
        for (const auto& [edge, sites] : folderSites) {
            if (!cycle.count(edge.first) || !cycle.count(edge.second))
                continue;
            for (const Include& include : sites)
                report.violations.push_back(Site(include) + "the folders " + Joined(cycle) + " include each other");
        }
    }
    return report;
}

} // namespace ostrel::layers
