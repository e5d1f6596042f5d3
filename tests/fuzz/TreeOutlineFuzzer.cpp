// Arbitrary bytes after the object-file magic as a file of open branches:
// reading must neither crash, nor read outside its buffers, nor nest deeper
// than the stack allows, nor allocate more than the file could hold.
// Whatever was read, even from a file that failed part way, must save and
// read back the same, as a dialog writes it back when it closes.

#include "core/serialization/TreeOutline.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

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
    const std::string input = WriteFuzzInputAfterMagic("input.entf", data, size);
    const std::string output = FuzzFilePath("output.entf");

    TreeOutlineNode loaded;
    loaded.LoadPath(input, {}, 0);
    if (!loaded.SavePath(output, {}, 0))
        std::abort();
    TreeOutlineNode reloaded;
    if (!reloaded.LoadPath(output, {}, 0) || !Same(reloaded, loaded))
        std::abort();
    return 0;
}
