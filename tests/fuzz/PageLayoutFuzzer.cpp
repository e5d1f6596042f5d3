// Arbitrary bytes after the object-file magic as a page layout file and as
// a single-page file: reading must neither crash, nor read outside its
// buffers, nor allocate more than the file could hold; a layout that reads
// must write, and what that writes must read back and write again to the
// same bytes.

#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayView.h"
#include "tests/displayviews/TestKinds.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzInputAfterMagic("input.pstf", data, size);
    const std::string first = FuzzFilePath("first.pstf");
    const std::string second = FuzzFilePath("second.pstf");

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
