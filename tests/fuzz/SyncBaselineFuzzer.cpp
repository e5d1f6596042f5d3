// Arbitrary bytes after the object-file magic as the baseline of a cloud
// sync: reading must neither crash, nor read outside its buffers, nor
// allocate more than the file could hold; a baseline that reads must save
// and read back to the same bytes.

#include "core/files/FileUtils.h"
#include "mapstore/sync/SyncBaseline.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Saved(CSyncBaseline& baseline, const char* name)
{
    const std::string path = FuzzFilePath(name);
    std::vector<std::uint8_t> bytes;
    if (!baseline.SavePath(path, {}, CSyncBaseline::kFileTypeId) || !ReadFileBytes(path, bytes))
        std::abort();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzInputAfterMagic("input.synced", data, size);
    CSyncBaseline loaded;
    if (!loaded.LoadPath(input, {}, CSyncBaseline::kFileTypeId))
        return 0;
    const std::vector<std::uint8_t> first = Saved(loaded, "first.synced");
    CSyncBaseline reloaded;
    if (!reloaded.LoadPath(FuzzFilePath("first.synced"), {}, CSyncBaseline::kFileTypeId)
        || Saved(reloaded, "second.synced") != first)
        std::abort();
    return 0;
}
