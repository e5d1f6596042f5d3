#include "core/files/RecordJournal.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using ostrel::test::FileSizeLimit;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

std::vector<std::string> Records(const std::string& path)
{
    std::vector<std::string> records;
    const std::size_t count
        = RecordJournal::ReadRecords(path, [&](std::string_view record) { records.emplace_back(record); });
    EXPECT_EQ(count, records.size());
    return records;
}

void AppendBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(RecordJournal, KeepsRecordsInOrderAcrossJournals)
{
    const std::string path = TestHome() + "/folder/made/journal";
    const std::vector<std::string> written { "first", "", std::string(1000, 'x'), std::string("\0\xff\n", 3) };
    {
        RecordJournal journal(path);
        for (const std::string& record : written)
            EXPECT_TRUE(journal.Append(record));
        EXPECT_EQ(journal.Size(), static_cast<std::int64_t>(ReadFile(path).size()));
    }
    {
        RecordJournal journal(path);
        EXPECT_TRUE(journal.Append("fifth"));
    }
    std::vector<std::string> expected = written;
    expected.push_back("fifth");
    EXPECT_EQ(Records(path), expected);
    EXPECT_TRUE(Records(TestHome() + "/missing").empty());
    EXPECT_FALSE(RecordJournal(path).Append(std::string(RecordJournal::kMaxRecordBytes + 1, 'x')));
}

TEST(RecordJournal, StopsAtATornOrDamagedRecordAndCutsATornEndBeforeAppending)
{
    const std::string path = TestHome() + "/torn";
    {
        RecordJournal journal(path);
        journal.Append("one");
        journal.Append("two");
    }
    const std::string whole = ReadFile(path);
    // A record cut short by a crash: its head and part of its bytes.
    AppendBytes(path, std::string("\x08\0\0\0par", 7));
    EXPECT_EQ(Records(path), (std::vector<std::string> { "one", "two" }));
    {
        RecordJournal journal(path);
        EXPECT_TRUE(journal.Append("three"));
        EXPECT_EQ(journal.Size(), static_cast<std::int64_t>(ReadFile(path).size()));
    }
    EXPECT_EQ(Records(path), (std::vector<std::string> { "one", "two", "three" }));

    // A changed byte breaks its record's sum; reading stops there.
    std::string damaged = ReadFile(path);
    damaged[whole.size() + 5] ^= 1;
    WriteFile(path, damaged);
    EXPECT_EQ(Records(path), (std::vector<std::string> { "one", "two" }));
    // An absurd length is not a record either.
    WriteFile(path, std::string("\xff\xff\xff\xff", 4) + whole);
    EXPECT_TRUE(Records(path).empty());
}

TEST(RecordJournal, ClearsWhatAnEarlierRunLeft)
{
    const std::string path = TestHome() + "/clear";
    RecordJournal(path).Append("old");
    RecordJournal journal(path);
    EXPECT_TRUE(journal.Clear());
    EXPECT_TRUE(Records(path).empty());
    EXPECT_TRUE(journal.Append("new"));
    EXPECT_TRUE(journal.Clear());
    EXPECT_EQ(journal.Size(), 0);
    EXPECT_TRUE(journal.Append("newer"));
    EXPECT_EQ(Records(path), (std::vector<std::string> { "newer" }));
    EXPECT_TRUE(RecordJournal(TestHome() + "/never-written").Clear());
}

TEST(RecordJournal, AFailedWriteLeavesTheRecordsBeforeIt)
{
    const std::string path = TestHome() + "/full";
    RecordJournal journal(path);
    ASSERT_TRUE(journal.Append("kept"));
    {
        const FileSizeLimit limit(static_cast<std::uint64_t>(journal.Size()) + 10);
        EXPECT_FALSE(journal.Append(std::string(100, 'x')));
    }
    EXPECT_TRUE(journal.Append("after"));
    EXPECT_EQ(Records(path), (std::vector<std::string> { "kept", "after" }));
}

TEST(RecordJournal, SyncsOnItsWorkerAtMostOncePerInterval)
{
    const std::string path = TestHome() + "/synced";
    constexpr double kInterval = 0.02;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t syncs = 0;
    {
        RecordJournal journal(path, kInterval);
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(journal.Append("record " + std::to_string(i)));
            if (i == 200) {
                ASSERT_TRUE(journal.Clear());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        syncs = journal.SyncCount();
        journal.Close();
        EXPECT_TRUE(journal.Append("after closing"));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(syncs, 1u);
    EXPECT_LE(syncs, static_cast<std::uint64_t>(seconds / kInterval) + 1);
    const std::vector<std::string> records = Records(path);
    ASSERT_EQ(records.size(), 200u);
    EXPECT_EQ(records.front(), "record 201");
    EXPECT_EQ(records.back(), "after closing");
}

} // namespace
