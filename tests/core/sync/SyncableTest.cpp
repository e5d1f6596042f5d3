/*
 * Checks the sync bookkeeping of user objects: change times, deletion marks, ids, category
 * renaming and the stored form. Times come from a fake clock that the tests move by hand through
 * g_now, so each change time can be compared exactly. The object under test adds nothing to its
 * base class except a Serialize that stores the sync fields.
 */
#include "core/sync/Syncable.h"

#include "core/clock/ProgramClock.h"
#include "core/serialization/SerializableChunk.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// Shared by all tests in this file and moved forward by them, so SetUp has to reset it before an
// object is made.
double g_now = 1'000'000;
double TestClock()
{
    return g_now;
}

class SyncableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1'000'000;
        SetWallClockSource(TestClock);
    }
    // Takes TestClock out again so that it is not left installed for later tests.
    void TearDown() override { SetWallClockSource(nullptr); }
};

// A user object that stores only its sync fields.
class Item : public CSyncable {
public:
    bool Serialize(IOStream& stream) override { return SerializeSync(stream); }
};

TEST_F(SyncableTest, NewObjectsAndTombstones)
{
    Item item;
    EXPECT_EQ(item.created, 1'000'000);
    EXPECT_EQ(item.modified, item.created);
    EXPECT_TRUE(item.visible);
    EXPECT_FALSE(item.locked || item.doNotSync || item.deleted);
    EXPECT_EQ(item.syncId, 0u);

    // Moving the clock first lets the check tell the deletion time from the creation time.
    g_now = 1'000'050;
    item.MarkDeleted();
    EXPECT_TRUE(item.deleted);
    EXPECT_FALSE(item.visible);
    EXPECT_TRUE(item.doNotSync) << "never synced, so the deletion need not sync";
    EXPECT_EQ(item.modified, 1'000'050);

    // With an id the object may be known elsewhere, so its deletion has to sync and doNotSync
    // stays false.
    Item synced;
    synced.SetSyncId(0x1234);
    synced.MarkDeleted();
    EXPECT_FALSE(synced.doNotSync);

    // While an object is deleted both setters are ignored; otherwise a tombstone could become
    // visible again without Undelete.
    synced.SetVisible(true);
    synced.SetLocked(true);
    EXPECT_FALSE(synced.visible);
    EXPECT_FALSE(synced.locked);

    g_now = 1'000'060;
    synced.Undelete();
    EXPECT_TRUE(synced.visible);
    EXPECT_FALSE(synced.deleted);
    EXPECT_EQ(synced.modified, 1'000'060);
}

TEST_F(SyncableTest, FlagSettersAndModificationTimes)
{
    Item item;
    g_now += 10;
    // The clock has moved by 10, so an unchanged modified proves that this setter does not touch
    // it.
    item.SetVisible(false);
    EXPECT_FALSE(item.visible);
    EXPECT_EQ(item.modified, 1'000'000) << "visibility does not count as a change";
    item.SetLocked(true);
    EXPECT_EQ(item.modified, 1'000'010);
    g_now += 10;
    item.SetLocked(true);
    EXPECT_EQ(item.modified, 1'000'010) << "no change, no touch";
    item.SetDoNotSync(true);
    EXPECT_EQ(item.modified, 1'000'020);
    EXPECT_FALSE(item.IsModifiedSince(0)) << "an object that does not sync is never modified for sync";
    item.SetDoNotSync(false);
    // The comparison is strict: modified is 1'000'020, which is later than 1'000'019 but not later
    // than itself.
    EXPECT_TRUE(item.IsModifiedSince(1'000'019));
    EXPECT_FALSE(item.IsModifiedSince(1'000'020));
}

TEST_F(SyncableTest, SyncIds)
{
    Item item;
    item.SetSyncId(0x1A2B);
    EXPECT_EQ(item.SyncIdText(), "vtid:1A2B");

    // g_now stands still throughout the loop, so the clock cannot be what makes the ids differ.
    // Zero means that no id exists yet; the first GetSyncId creates one and later calls return the
    // same.
    std::set<std::uint64_t> ids;
    for (int i = 0; i < 100; ++i) {
        Item fresh;
        const std::uint64_t id = fresh.GetSyncId();
        EXPECT_NE(id, 0u);
        EXPECT_EQ(fresh.GetSyncId(), id) << "the id stays";
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u) << "ids made in the same millisecond differ";

    // The tag may stand anywhere, hex digits of either case count, and the first tag wins, so the
    // last text gives 1. A missing tag or one without digits gives 0, the value for no id.
    const std::pair<const char*, std::uint64_t> texts[] = {
        { "see vtid:FF00 here", 0xFF00 },
        { "vtid:", 0 },
        { "vtid:xyz", 0 },
        { "vti", 0 },
        { "no tag at all", 0 },
        { "vtid:1a2b", 0x1A2B },
        { "vtid:FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF },
        { "vtid:1 and vtid:2", 1 },
    };
    for (const auto& [text, id] : texts)
        EXPECT_EQ(CSyncable::ParseSyncId(text), id) << text;
    EXPECT_EQ(CSyncable::ParseSyncId("id " + item.SyncIdText()), 0x1A2Bu);
}

TEST_F(SyncableTest, RenamingCategoriesMatchesWholeLevels)
{
    struct Case {
        const char* category;
        const char* newPath;
        const char* oldPath;
        const char* result;
        bool renamed;
    };
    // Levels are separated by colons, so the old path must match up to a colon or the end: Sea
    // matches Sea:North but not Seaside. An empty new path removes the level together with its
    // colon, and an empty old path matches nothing.
    const Case cases[] = {
        { "Sea:North", "Lakes", "Sea", "Lakes:North", true },
        { "Sea", "Lakes", "Sea", "Lakes", true },
        { "Sea:North", "", "Sea", "North", true },
        { "Sea", "", "Sea", "", true },
        { "Sea:North:Bay", "Sea:South", "Sea:North", "Sea:South:Bay", true },
        { "Seaside", "Lakes", "Sea", "Seaside", false },
        { "Seaside:North", "", "Sea", "Seaside:North", false },
        { "Rivers", "Lakes", "Sea", "Rivers", false },
        { "", "Lakes", "Sea", "", false },
        { "Sea", "Lakes", "", "Sea", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " / " + c.oldPath + " -> " + c.newPath);
        Item item;
        item.category = c.category;
        // Advanced after the item is made, so modified equals g_now only if the rename touched it.
        g_now += 1;
        // The new path comes before the old one; both are strings, so swapping them would still
        // compile.
        EXPECT_EQ(item.RenameCategoryPrefix(c.newPath, c.oldPath), c.renamed);
        EXPECT_EQ(item.category, c.result);
        EXPECT_EQ(item.modified == g_now, c.renamed);
    }
}

TEST_F(SyncableTest, MatchesTextInNameOrComment)
{
    Item item;
    item.name = "Fish & Chips";
    item.comment = "by the harbour";
    // The search texts are upper case and the stored texts are not, so the match has to ignore the
    // case of what is stored.
    EXPECT_TRUE(item.MatchesText("CHIPS"));
    EXPECT_TRUE(item.MatchesText("HARBOUR"));
    EXPECT_FALSE(item.MatchesText("PIER"));
}

TEST_F(SyncableTest, SyncFieldsInAFile)
{
    Item item;
    item.SetSyncId(0x0102030405060708);
    // The fields are assigned directly because a setter such as SetLocked would overwrite modified
    // with the clock's time.
    item.modified = 2.0;
    item.created = 1.0;
    item.locked = true;
    const std::string path = TestHome() + "/sync.bin";
    ASSERT_TRUE(item.SavePath(path, {}, 0));
    const std::string bytes = ReadFile(path);
    // The sync fields take the last 28 bytes, starting at offset 9. The id fills 9 to 16, the
    // deleted flag is at 26, created fills 27 to 34, and visible and locked are at 35 and 36.
    ASSERT_EQ(bytes.size(), 4u + 5 + 28);
    // Every byte of the id is different, which shows that it is stored lowest byte first.
    EXPECT_EQ(bytes.substr(9, 8), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    EXPECT_EQ(bytes.substr(17, 1), std::string(1, '\0'));
    EXPECT_EQ(bytes.substr(35, 2), std::string("\x01\x01", 2)) << "visible, locked";

    Item loaded;
    ASSERT_TRUE(loaded.LoadPath(path, {}, 0));
    EXPECT_EQ(loaded.syncId, item.syncId);
    EXPECT_EQ(loaded.modified, 2.0);
    EXPECT_EQ(loaded.created, 1.0);
    EXPECT_TRUE(loaded.visible);
    EXPECT_TRUE(loaded.locked);

    // Created after modified reads back as modified; a deleted object
    // reads back hidden whatever the file says; flags are true when not 0.
    std::string edited = bytes;
    const double later = 5.0;
    // Created becomes 5.0 while modified stays 2.0, so loading has to lower created to 2.0.
    edited.replace(27, 8, std::string(reinterpret_cast<const char*>(&later), 8));
    // Any value other than 0 sets the deleted flag, and 7 shows that the test is not for 1.
    edited[26] = 7;
    edited[35] = 1;
    WriteFile(path, edited);
    ASSERT_TRUE(loaded.LoadPath(path, {}, 0));
    EXPECT_EQ(loaded.created, 2.0);
    EXPECT_TRUE(loaded.deleted);
    EXPECT_FALSE(loaded.visible);

    // A file that ends after the first group keeps the rest as it was.
    WriteFile(path, bytes.substr(0, 4) + "\xBE\x17" + std::string(3, '\0') + bytes.substr(9, 18));
    Item partial;
    // Values set beforehand show what a short file leaves alone. Its 18 bytes of fields run from
    // the id to the deleted flag, so locked is not in it and must stay true.
    partial.created = -1;
    partial.locked = true;
    ASSERT_TRUE(partial.LoadPath(path, {}, 0));
    EXPECT_EQ(partial.syncId, item.syncId);
    EXPECT_TRUE(partial.locked);
}

TEST_F(SyncableTest, DefaultsOfTheVirtualOperations)
{
    Item item;
    EXPECT_EQ(item.GetTypeId(), CSerializable::kNoTypeId);
    const std::string path = TestHome() + "/object.gpx";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(item.WriteGpxElement(file));
    // Output to a FILE is buffered, so it has to be closed before the text is read back.
    std::fclose(file);
    // The base version writes an XML comment in place of an element and still reports success.
    EXPECT_EQ(ReadFile(path), "<!-- Don't know how to write object -->\n");
}

} // namespace
