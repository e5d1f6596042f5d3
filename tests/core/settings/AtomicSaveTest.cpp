// A settings save killed at any moment leaves the old file or the new one,
// whole: a child process saves two alternating versions of a large store
// in a loop and is killed at random moments.

#include "core/settings/KeyValueFile.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

constexpr int kEntryCount = 20000;

KeyValueFile Version(char tag)
{
    KeyValueFile store;
    for (int i = 0; i < kEntryCount; ++i)
        store.SetString("Section:key" + std::to_string(i), std::string(40, tag));
    store.SetString("Section:version", std::string(1, tag));
    return store;
}

// True when the file holds one of the two versions, complete.
bool HoldsAWholeVersion(const std::string& path, const KeyValueFile& a, const KeyValueFile& b)
{
    KeyValueFile loaded;
    if (!loaded.Load(path))
        return false;
    return loaded.Entries() == a.Entries() || loaded.Entries() == b.Entries();
}

TEST(AtomicSave, AKilledSaveLeavesAWholeFile)
{
    const std::string path = ostrel::test::TestHome() + "/killed.ini";
    const KeyValueFile a = Version('a');
    const KeyValueFile b = Version('b');
    ASSERT_TRUE(a.Save(path));

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    int killedMidSave = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                (i % 2 ? a : b).Save(path);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        if (ostrel::test::FileExists(path + ".tmp"))
            ++killedMidSave;
        ASSERT_TRUE(HoldsAWholeVersion(path, a, b)) << "round " << round;
    }
    RecordProperty("killed_mid_save", killedMidSave);
}

} // namespace
