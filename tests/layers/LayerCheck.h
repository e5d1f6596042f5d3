#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace ostrel::layers {

// A library of the program: its folder below the source root ("charts",
// "charts/view") and the libraries it depends on.
struct Library {
    std::string name;
    std::string folder;
    std::vector<std::string> depends;
};

// The declared library graph.
struct LayerGraph {
    std::vector<Library> libraries;
};

// Reads lines "library <name> <folder> <dependency>...". False, with the
// reason in `error`, for any other line or a dependency on a library the
// text does not declare.
bool ReadLayerGraph(std::istream& in, LayerGraph& graph, std::string& error);

struct LayerReport {
    int includesChecked = 0; // quoted includes of library files that name a library file
    // "<file>:<line>: ..." for every include the graph does not allow.
    std::vector<std::string> violations;
};

// Checks every quoted include of every file in the library folders below
// `root`. A file belongs to the library with the longest folder that holds
// it. An include of another library is allowed when the including library
// depends on it, directly or through others. Inside a library, each folder
// right below the library's folder (and the library's folder itself for the
// files in it) must not include another folder that includes it back,
// directly or around a longer cycle.
LayerReport CheckLayers(const std::filesystem::path& root, const LayerGraph& graph);

} // namespace ostrel::layers
