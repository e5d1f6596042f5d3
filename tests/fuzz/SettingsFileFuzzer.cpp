// Arbitrary bytes as a settings file: loading must neither crash nor read
// outside its buffers, and every non-empty value must survive a save and
// reload (empty values are never written, and keys are written as they
// stand, so a key that begins with '#' reads back as a comment).

#include "core/settings/KeyValueFile.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzInput("input.ini", data, size);
    const std::string output = FuzzFilePath("output.ini");
    KeyValueFile store;
    store.Load(input);
    store.Save(output);

    auto expected = store.Entries();
    std::erase_if(expected, [](const auto& entry) { return entry.second.empty() || entry.first.front() == '#'; });
    KeyValueFile reloaded;
    reloaded.Load(output);
    if (reloaded.Entries() != expected)
        std::abort();
    return 0;
}
