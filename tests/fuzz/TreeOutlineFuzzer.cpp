// Arbitrary bytes as a file of open branches: reading must neither crash,
// nor read outside its buffers, nor nest deeper than the stack allows, nor
// allocate more than the file could hold. Whatever was read, even from a
// file that failed part way, must save and read back the same, as a dialog
// writes it back when it closes.

#include "core/serialization/TreeOutline.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool Same(const TreeOutlineNode& a, const TreeOutlineNode& b)
{
    if (a.name != b.name || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!Same(*a.children[i], *b.children[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    const std::string input = folder + "/input.entf";
    const std::string output = folder + "/output.entf";
    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    TreeOutlineNode loaded;
    loaded.LoadPath(input, {}, 0);
    if (!loaded.SavePath(output, {}, 0))
        std::abort();
    TreeOutlineNode reloaded;
    if (!reloaded.LoadPath(output, {}, 0) || !Same(reloaded, loaded))
        std::abort();
    return 0;
}
