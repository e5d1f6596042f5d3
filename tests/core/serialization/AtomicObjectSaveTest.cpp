// An object-file save killed at any step leaves the old file or the new one,
// whole. A child process saves the new version and kills itself at one
// step: after each chunk of the object, and at each step of the file writer
// (opened, written, flushed, synced, closed, renamed).

#include "core/serialization/SerializableChunk.h"

#include "tests/support/KilledSave.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kFileId = 0xCA2EAF82;
constexpr int kChunks = 6;
constexpr int kValuesPerChunk = 100'000;

// Several chunks of about 800 KB each, so that the writer hands data to the
// file more than once.
class Store : public CSerializable {
public:
    explicit Store(std::uint32_t initialVersion)
        : version(initialVersion)
    { }

    bool Serialize(IOStream& stream) override
    {
        for (int c = 0; c < kChunks; ++c) {
            {
                Chunk chunk(stream);
                std::uint32_t chunkVersion = version;
                std::vector<std::uint64_t> values(kValuesPerChunk, version * 1000 + c);
                if (!chunk.Transfer(chunkVersion) || !chunk.TransferVector(values))
                    return false;
                if (stream.IsReading()) {
                    if (c == 0)
                        version = chunkVersion;
                    if (chunkVersion != version
                        || values != std::vector<std::uint64_t>(kValuesPerChunk, version * 1000 + c))
                        return false;
                }
            }
            ostrel::test::SaveStep();
        }
        return true;
    }

    std::uint32_t version;
};

// The version of the file at the path, 0 when it is not whole.
std::uint32_t VersionOnDisk(const std::string& path)
{
    Store store(0);
    return store.LoadPath(path, {}, kFileId) ? store.version : 0;
}

TEST(AtomicObjectSave, AKillAtEveryStepLeavesAWholeFile)
{
    const std::string path = ostrel::test::TestHome() + "/marks.vttf";
    Store oldVersion(1);
    ASSERT_TRUE(oldVersion.SavePath(path, {}, kFileId));
    ASSERT_EQ(VersionOnDisk(path), 1u);

    // Count the steps of one save.
    Store probe(1);
    bool saved = false;
    const int steps = ostrel::test::CountSaveSteps([&] { saved = probe.SavePath(path, {}, kFileId); });
    ASSERT_TRUE(saved);
    ASSERT_GE(steps, kChunks + 6);

    int sawOld = 0;
    int sawNew = 0;
    for (int kill = 1; kill <= steps; ++kill) {
        SCOPED_TRACE("killed at step " + std::to_string(kill));
        ASSERT_NO_FATAL_FAILURE(ostrel::test::RunSaveKilledAt(kill, [&] {
            Store newVersion(2);
            newVersion.SavePath(path, {}, kFileId);
        }));

        const std::uint32_t version = VersionOnDisk(path);
        ASSERT_TRUE(version == 1 || version == 2) << "the file is not whole";
        (version == 1 ? sawOld : sawNew)++;
        // Until the rename the old file stands; the rename is the last step.
        EXPECT_EQ(version, kill == steps ? 2u : 1u);

        ASSERT_TRUE(oldVersion.SavePath(path, {}, kFileId));
    }
    EXPECT_EQ(sawOld, steps - 1);
    EXPECT_EQ(sawNew, 1);
}

} // namespace
