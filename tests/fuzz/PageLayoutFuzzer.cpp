// Arbitrary bytes after the object-file magic as a page layout file and as
// a single-page file: reading must neither crash, nor read outside its
// buffers, nor allocate more than the file could hold; a layout that reads
// must write, and what that writes must read back and write again to the
// same bytes.

#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayView.h"
#include "tests/displayviews/TestKinds.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    const std::string input = folder + "/input.pstf";
    const std::string first = folder + "/first.pstf";
    const std::string second = folder + "/second.pstf";
    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        const std::uint32_t magic = CSerializable::kFileMagic;
        std::fwrite(&magic, sizeof magic, 1, file);
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    CDisplayView page(nullptr);
    page.LoadPath(input, {}, CDisplayView::kPageFileTypeId);

    CDisplayViewArrangementSet layout;
    if (!layout.ReadFromFile(input))
        return 0;
    if (!layout.SaveToFile(first))
        std::abort();
    CDisplayViewArrangementSet reread;
    if (!reread.ReadFromFile(first) || !reread.SaveToFile(second) || Contents(first) != Contents(second))
        std::abort();
    return 0;
}
