/*
 * Checks that status texts set on a worker thread reach the model through the main event loop, in
 * order.
 */
#include "app/VeltropeAppModel.h"
#include "shell/StatusText.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(StatusText, TextsFromWorkerThreadsReachTheMainWindowInTheirOrder)
{
    CVeltropeAppModel model;
    std::vector<QString> shown;
    QObject::connect(
        &model, &CVeltropeAppModel::statusTextChanged, &model, [&] { shown.push_back(model.statusText()); });
    std::thread worker([] {
        for (int i = 0; i < 50; ++i)
            SetStatusText("Chunk " + std::to_string(i));
        ClearStatusText();
    });
    // The main thread's loop runs only in the wait below, so all 51 changes, 50 texts and the
    // clear, arrive afterwards.
    worker.join();
    ASSERT_TRUE(ostrel::test::WaitUntil([&] { return shown.size() == 51; }));
    EXPECT_EQ(shown.front(), "Chunk 0");
    EXPECT_EQ(shown[49], "Chunk 49");
    EXPECT_EQ(shown.back(), "");
}

} // namespace
