/*
 * Exercises an append-only file of records through its whole life: writing, reopening, clearing,
 * failing writes, damage and background syncing. Tests append through a RecordJournal and read
 * back with the static ReadRecords, which needs only the path, so what they compare is what
 * reached the file. Several compare exact file sizes, which rest on 8 bytes being added to each
 * payload. Journals are mostly closed by the end of a block before another one opens the same
 * path.
 */
#include "core/files/RecordJournal.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using ostrel::test::FileSizeLimit;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// Collects the records by copying each view into a string, so the list does not lean on the
// reader's buffer. The count returned must match the number of callbacks.
std::vector<std::string> Records(const std::string& path)
{
    std::vector<std::string> records;
    const std::size_t count
        = RecordJournal::ReadRecords(path, [&](std::string_view record) { records.emplace_back(record); });
    EXPECT_EQ(count, records.size());
    return records;
}

TEST(RecordJournal, KeepsRecordsInOrderAcrossJournals)
{
    // Neither folder is made by the test, so the journal has to create them itself.
    const std::string path = TestHome() + "/folder/made/journal";
    // An empty record, and one with a zero byte, 0xff and a line break, show that contents are not
    // treated as text. The explicit length 3 keeps the zero byte from ending the string.
    const std::vector<std::string> written { "first", "", std::string(1000, 'x'), std::string("\0\xff\n", 3) };
    {
        RecordJournal journal(path);
        for (const std::string& record : written)
            EXPECT_TRUE(journal.Append(record));
        // Compared while the journal is still open, so the appended bytes must already be in the
        // file and not in a buffer that closing would write.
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
    // One byte over the limit is refused.
    EXPECT_FALSE(RecordJournal(path).Append(std::string(RecordJournal::kMaxRecordBytes + 1, 'x')));
}

TEST(RecordJournal, PassesOverADamagedRecordAndCutsOnlyATornEndBeforeAppending)
{
    // 100 records of 46 bytes, 54 on disk each: length, bytes, check.
    constexpr std::size_t kRecordBytes = 54;
    constexpr int kCount = 100;
    const auto payload = [](int i) {
        std::string text = "record " + std::to_string(i);
        return text + std::string(46 - text.size(), '.');
    };
    const std::string path = TestHome() + "/damaged";
    WriteFile(path, "");
    {
        RecordJournal journal(path);
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(journal.Append(payload(i)));
    }
    const std::string whole = ReadFile(path);
    ASSERT_EQ(whole.size(), kCount * kRecordBytes);

    struct Case {
        const char* what;
        int record; // damaged, from 0
        std::size_t offset; // of the flipped bit in the record; npos: the record cut short
        std::uint8_t bit;
    };
    // The length 46 is 0x2E. Flipping 0x01 gives 47, flipping 0x02 gives 44, and flipping 0x01 in
    // the byte at offset 3 adds 2^24, since the lowest byte comes first.
    const Case cases[] = {
        { "a payload byte", 10, 20, 0x10 },
        { "the length, larger", 10, 0, 0x01 },
        { "the length, smaller", 10, 0, 0x02 },
        { "the length, beyond any record", 10, 3, 0x01 },
        { "the check", 10, 51, 0x80 },
        { "the first record", 0, 4, 0x01 },
        { "a payload byte of the last record", kCount - 1, 30, 0x01 },
        { "the length of the last record", kCount - 1, 0, 0x01 },
        { "the last record torn", kCount - 1, std::string::npos, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = whole;
        const std::size_t start = static_cast<std::size_t>(c.record) * kRecordBytes;
        // Keeps 20 of the 54 bytes: the length and the first 16 of the payload.
        if (c.offset == std::string::npos)
            damaged.resize(start + 20);
        else
            damaged[start + c.offset] = static_cast<char>(damaged[start + c.offset] ^ c.bit);
        WriteFile(path, damaged);

        // Only the damaged record may be missing. Those behind it must still be found, even when
        // its length no longer says where the next one starts.
        std::vector<std::string> expected;
        for (int i = 0; i < kCount; ++i) {
            if (i != c.record)
                expected.push_back(payload(i));
        }
        EXPECT_EQ(Records(path), expected) << "every whole record";

        // Only a record cut short at the end goes before the next append; a
        // torn length says more bytes than the file holds.
        const bool torn = c.offset == std::string::npos || (c.record == kCount - 1 && c.offset == 0);
        {
            RecordJournal journal(path);
            ASSERT_TRUE(journal.Append("appended"));
            EXPECT_EQ(journal.Size(), static_cast<std::int64_t>(ReadFile(path).size()));
        }
        // "appended" takes 8 + 8 = 16 bytes. With a torn end it starts where the last record did,
        // 99 * 54 = 5346, giving 5362; otherwise the damaged bytes stay and the size is 5400 + 16
        // = 5416.
        EXPECT_EQ(ReadFile(path).size(), (torn ? start : damaged.size()) + 16);
        expected.push_back("appended");
        EXPECT_EQ(Records(path), expected);
    }

    // Bytes that are no record before whole ones: an absurd length.
    WriteFile(path, std::string("\xff\xff\xff\xff", 4) + whole.substr(0, 2 * kRecordBytes));
    EXPECT_EQ(Records(path), (std::vector<std::string> { payload(0), payload(1) }));
}

TEST(RecordJournal, ClearsWhatAnEarlierRunLeft)
{
    const std::string path = TestHome() + "/clear";
    RecordJournal(path).Append("old");
    RecordJournal journal(path);
    // Cleared before this journal has appended anything, so it must empty what is on disk and not
    // just what it wrote itself.
    EXPECT_TRUE(journal.Clear());
    EXPECT_TRUE(Records(path).empty());
    EXPECT_TRUE(journal.Append("new"));
    EXPECT_TRUE(journal.Clear());
    EXPECT_EQ(journal.Size(), 0);
    EXPECT_TRUE(journal.Append("newer"));
    EXPECT_EQ(Records(path), (std::vector<std::string> { "newer" }));
    // Clearing when there is no file counts as success.
    EXPECT_TRUE(RecordJournal(TestHome() + "/never-written").Clear());
}

TEST(RecordJournal, AFailedWriteLeavesTheRecordsBeforeIt)
{
    const std::string path = TestHome() + "/full";
    RecordJournal journal(path);
    ASSERT_TRUE(journal.Append("kept"));
    {
        // "kept" takes 12 bytes, so the file may grow to 22 while the next record needs 108. At
        // most a piece of it can be written, and the limit ends with the block.
        const FileSizeLimit limit(static_cast<std::uint64_t>(journal.Size()) + 10);
        EXPECT_FALSE(journal.Append(std::string(100, 'x')));
    }
    EXPECT_TRUE(journal.Append("after"));
    // A piece left by the failed append must not stand in the way of the record after it.
    EXPECT_EQ(Records(path), (std::vector<std::string> { "kept", "after" }));
}

TEST(RecordJournal, SyncsOnItsWorkerAtMostOncePerInterval)
{
    const std::string path = TestHome() + "/synced";
    constexpr double kInterval = 0.02;
    // Taken before the journal exists, so the time measured covers its whole life and the upper
    // bound on syncs holds on a slow machine too.
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t syncs = 0;
    {
        RecordJournal journal(path, kInterval);
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(journal.Append("record " + std::to_string(i)));
            // Record 200 is already appended here, so clearing drops 0 to 200. Records 201 to 399
            // remain, 199 of them, and "after closing" makes 200.
            if (i == 200) {
                ASSERT_TRUE(journal.Clear());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // A loaded disk may hold the worker's first sync for a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ostrel::test::WaitLimitMs());
        while (journal.SyncCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Read before Close, so that a sync made while closing would not count against the bound.
        syncs = journal.SyncCount();
        journal.Close();
        EXPECT_TRUE(journal.Append("after closing"));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(syncs, 1u);
    // At one sync per interval, 0.3 seconds would allow 0.3 / 0.02 = 15; the one added covers the
    // part of an interval that the division cuts off.
    EXPECT_LE(syncs, static_cast<std::uint64_t>(seconds / kInterval) + 1);
    const std::vector<std::string> records = Records(path);
    ASSERT_EQ(records.size(), 200u);
    EXPECT_EQ(records.front(), "record 201");
    EXPECT_EQ(records.back(), "after closing");
}

} // namespace
