/*
 * Lets four threads create, check and paint image buffers at once, then joins them and inspects
 * the results on the main thread. Workers count faults instead of asserting, and the main thread
 * reports them.
 */
#include "charts/drawing/DrawingHelpers.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// What a tile worker does with a buffer: checks it is clear, paints it and
// hands it over to another thread, which frees it.
TEST(CreateImageBuffer, TileWorkersMakeAndPaintBuffersAtTheSameTime)
{
    constexpr int kWorkers = 4;
    constexpr int kBuffersPerWorker = 100;
    // Each worker touches only its own element, and the outer vectors keep their size while
    // threads run, so no lock is needed.
    std::vector<std::vector<QImage>> painted(kWorkers);
    std::vector<int> faults(kWorkers, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([w, &painted, &faults] {
            for (int i = 0; i < kBuffersPerWorker; ++i) {
                const int width = 1 + (i * 7 + w) % 67;
                const int height = 1 + (i * 3 + w) % 17;
                QImage image = CreateImageBuffer(width, height);
                const uchar* bits = image.constBits();
                const bool clear = std::all_of(bits, bits + image.sizeInBytes(), [](uchar b) { return b == 0; });
                // Lines are rounded up to 4 pixels of 4 bytes: width 5 gives 8 / 4 * 16 = 32.
                if (image.isNull() || !clear || image.bytesPerLine() != (width + 3) / 4 * 16) {
                    ++faults[w];
                    continue;
                }
                QPainter painter(&image);
                painter.fillRect(image.rect(), QColor(w * 60, i % 256, 0));
                painter.end();
                painted[w].push_back(image);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int w = 0; w < kWorkers; ++w) {
        EXPECT_EQ(faults[w], 0) << "worker " << w;
        ASSERT_EQ(painted[w].size(), static_cast<std::size_t>(kBuffersPerWorker - faults[w]));
        const QImage& last = painted[w].back();
        EXPECT_EQ(last.pixel(last.width() - 1, last.height() - 1), qRgb(w * 60, (kBuffersPerWorker - 1) % 256, 0));
    }
    // The workers' own handles are gone, so this frees their buffers on the main thread.
    painted.clear();
}

} // namespace
