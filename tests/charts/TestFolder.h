#pragma once

#include "platform/FileSystem.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace charttest {

// A folder of the running test's own inside the test home, so that tests
// run in one process never see each other's files.
inline std::string TestFolder()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = ostrel::test::TestHome() + "/" + test->test_suite_name() + "." + test->name();
    EXPECT_TRUE(CreateDirectoryRecursive(folder)) << folder;
    return folder;
}

} // namespace charttest
