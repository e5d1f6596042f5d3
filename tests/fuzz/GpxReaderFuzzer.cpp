// Arbitrary bytes as a GPX file: the import must neither crash nor read
// outside its buffers; what it made is written out as GPX and read again.

#include "overlays/gpx/GpxReader.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string FuzzPath(const char* name)
{
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/ostrel-fuzz-" + std::to_string(getpid()) + "-" + name;
}

bool WriteAll(const std::string& path)
{
    CGpxWriter writer(path);
    if (!writer.Open())
        return false;
    for (const auto& mark : MarkManager().GetMarks())
        writer.Write(*mark);
    for (const auto& route : MarkManager().GetRoutes())
        writer.Write(*route);
    for (const auto& track : TrackManager().Tracks())
        writer.Write(*track);
    return writer.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = FuzzPath("in.gpx");
    const std::string output = FuzzPath("out.gpx");
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    GpxImportCounts counts;
    const bool read = ReadGpxFile(input, nullptr, &counts);
    if (read != (counts.Objects() > 0))
        std::abort();
    // What was read is written as GPX and read again: the same objects.
    if (read) {
        const GpxImportCounts first = counts;
        if (!WriteAll(output))
            std::abort();
        MarkManager().DeleteAll();
        TrackManager().DiscardAll();
        ReadGpxFile(output, nullptr, &counts);
        if (counts.marks != first.marks || counts.routes != first.routes || counts.tracks > first.tracks)
            std::abort();
    }
    MarkManager().DeleteAll();
    TrackManager().DiscardAll();
    std::remove(input.c_str());
    std::remove(output.c_str());
    return 0;
}
