// Arbitrary bytes as a map store reply, read as a catalogue reply and as a
// search reply: reading must stop at the end of what came (whatever counts
// the reply announces), keep no hidden map and never read past the bytes.

#include "FuzzFiles.h"

#include "charts/view/ChartViewSettings.h"
#include "core/serialization/TypeFile.h"
#include "mapstore/catalogue/MapStoreWire.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuickChartViewSettings().tolvaneHide = { "x" };
    const std::string path = WriteFuzzInput("reply.bin", data, size);
    for (MapStoreReply kind : { MapStoreReply::Catalogue, MapStoreReply::Search }) {
        CTypeFileIn in(path);
        OnlineMapAnswer answer(kind == MapStoreReply::Search);
        const bool read = ReadMapStoreReply(in, kind, answer);
        // Every read but the failed last one took bytes that were there.
        if (in.ByteCount() > size + CTypeSerializer::kMaxStringLength * 2 + 4)
            std::abort();
        if (read && in.ByteCount() > size)
            std::abort();
        for (const OnlineMapEntry& entry : answer.entries) {
            if (entry.name.find('x') != std::string::npos || !IsMapNameShown(entry.name))
                std::abort();
        }
        if (kind == MapStoreReply::Search && !answer.productIds.empty())
            std::abort();
    }
    return 0;
}
