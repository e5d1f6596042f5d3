// Arbitrary bytes after the object-file magic as the sync state of a cloud
// account: reading must neither crash, nor read outside its buffers, nor
// allocate more than the file could hold; a state that reads must save and
// read back to the same bytes.

#include "core/files/FileUtils.h"
#include "mapstore/sync/SyncState.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Saved(CSyncState& state, const char* name)
{
    const std::string path = FuzzFilePath(name);
    std::vector<std::uint8_t> bytes;
    if (!state.Save(path) || !ReadFileBytes(path, bytes))
        std::abort();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzInputAfterMagic("input.state", data, size);
    CSyncState loaded;
    if (!loaded.LoadPath(input, {}, CSyncState::kFileTypeId))
        return 0;
    const std::vector<std::uint8_t> first = Saved(loaded, "first.state");
    CSyncState reloaded;
    if (!reloaded.LoadPath(FuzzFilePath("first.state"), {}, CSyncState::kFileTypeId)
        || Saved(reloaded, "second.state") != first)
        std::abort();
    return 0;
}
