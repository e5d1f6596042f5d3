#pragma once

#include "ChartTestImages.h"
#include "TestFolder.h"

#include "charts/writer/ChartWriter.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace charttest {

// A mixing table where M[a][b] differs from M[b][a], so that a wrong
// mixing order shows in the rendered pixels.
inline std::vector<std::uint8_t> AsymmetricMixingTable()
{
    std::vector<std::uint8_t> table(128 * 128);
    for (int a = 0; a < 128; ++a)
        for (int b = 0; b < 128; ++b)
            table[static_cast<std::size_t>(a * 128 + b)] = static_cast<std::uint8_t>((a * 7 + b * 3 + 1) % 128);
    return table;
}

inline std::string HomePath(const std::string& name)
{
    return TestFolder() + "/" + name;
}

inline chartwriter::ChartOptions FixtureOptions()
{
    chartwriter::ChartOptions options;
    options.mixingTable = AsymmetricMixingTable();
    return options;
}

// A classic chart of the image at `path`.
inline void WriteClassicChart(const std::string& path, const chartwriter::QuantisedImage& image,
    const chartwriter::ChartOptions& options = FixtureOptions())
{
    ASSERT_TRUE(chartwriter::WriteFileBytes(path, chartwriter::ClassicChartBytes(image, options)));
}

// A chunked chart at `path` ("x.vqc"); with `chunks`, its complete local
// chunk file beside it ("x.vc3").
inline void WriteChunkedChart(const std::string& path, const chartwriter::QuantisedImage& image, bool chunks,
    const chartwriter::ChartOptions& options = FixtureOptions())
{
    ASSERT_TRUE(chartwriter::WriteFileBytes(path, chartwriter::ChunkedChartBytes(image, options)));
    if (chunks) {
        ASSERT_TRUE(chartwriter::WriteLocalChunkFile(path.substr(0, path.size() - 3) + "vc3", image, {}));
    }
}

// Puts the file's modification time an hour back, as of a chart installed
// earlier, so that a copy over it changes the time even within one tick of
// the file system's clock.
inline void AgeFile(const std::string& path)
{
    const timespec times[2] = { { 0, UTIME_OMIT }, { std::time(nullptr) - 3600, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace charttest
