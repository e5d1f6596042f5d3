// Arbitrary bytes as a settings file: loading must neither crash nor read
// outside its buffers, and every non-empty value must survive a save and
// reload (empty values are never written, and keys are written as they
// stand, so a key that begins with '#' reads back as a comment).

#include "core/settings/KeyValueFile.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    const std::string input = folder + "/input.ini";
    const std::string output = folder + "/output.ini";

    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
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
