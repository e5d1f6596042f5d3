// Arbitrary bytes as a GPX file: the import must neither crash nor read
// outside its buffers; what it made is written out as GPX and read again.

#include "overlays/gpx/GpxReader.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "tests/overlays/gpx/GpxExport.h"

#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

char g_home[] = "/tmp/ostrel-fuzz-home-XXXXXX";

std::string FuzzPath(const char* name)
{
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/ostrel-fuzz-" + std::to_string(getpid()) + "-" + name;
}

} // namespace

// Marks make their icons, which needs an application object; the program's
// folders lie in a home of the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (!mkdtemp(g_home))
        std::abort();
    std::atexit([] { rmdir(g_home); });
    setenv("HOME", g_home, 1);
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        unsetenv(variable);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    (void)application;
    return 0;
}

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
        if (!ostrel::test::WriteAllAsGpx(output))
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
