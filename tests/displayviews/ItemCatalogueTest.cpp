/*
 * Walks the chain of catalogue records and checks the lookups that go by type id.
 * FirstItemMenuRecord and Next lead through the chain until null, and the name shown for a kind is
 * its record's path. A kind without a record gets an empty record name and a made-up kind name,
 * and the factory behind CSerializable returns null for it.
 */
#include "displayviews/ItemCatalogue.h"

#include "tests/displayviews/TestKinds.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using namespace ostrel::test;

TEST(ItemCatalogue, The87KindsRunFromTheLastRegisteredToTheFirst)
{
    std::vector<const CItemMenuRecord*> list;
    for (const CItemMenuRecord* record = FirstItemMenuRecord(); record; record = record->Next())
        list.push_back(record);
    // A wrong count ends the test here, because front and back of an empty list are undefined.
    ASSERT_EQ(list.size(), 87u);
    EXPECT_STREQ(list.front()->path, "Toolbar: Lock Screen");
    EXPECT_STREQ(list.back()->path, "Sensors:Barometric Pressure");

    std::set<std::uint32_t> ids;
    std::map<std::string, int> groups;
    for (const CItemMenuRecord* record : list) {
        EXPECT_TRUE(ids.insert(record->typeId).second) << record->typeId << " twice";
        EXPECT_GE(record->layer, 1);
        EXPECT_LE(record->layer, 9);
        EXPECT_EQ(record->flag, 0u);
        const std::string path = record->path;
        // The group is the text before the first colon, so "GPS: Altitude" and "GPS:Speedometer"
        // both count under GPS.
        ++groups[path.substr(0, path.find(':'))];
    }
    // 13 + 16 + 28 + 8 + 2 + 9 + 11 makes the 87 records counted above.
    const std::map<std::string, int> expected { { "GPS", 13 }, { "Goto", 16 }, { "Instruments", 28 }, { "Other", 8 },
        { "Sensors", 2 }, { "Toolbar", 9 }, { "Track", 11 } };
    EXPECT_EQ(groups, expected);
}

TEST(ItemCatalogue, KindsAreNamedByTheirPath)
{
    struct Case {
        std::uint32_t typeId;
        std::string name;
        std::string kindName;
    };
    // The last row has no record: its record name is empty, while its kind name falls back to
    // "type-" and the id.
    const Case cases[] = {
        { 111, "Other:Map", "Other:Map" },
        { 45, "GPS: Altitude", "GPS: Altitude" },
        { 102, "GPS:Speedometer", "GPS:Speedometer" },
        { 135, "Toolbar:Scale In", "Toolbar:Scale In" },
        { kUnknownKind, "", "type-9099" },
    };
    for (const Case& c : cases) {
        const AnyKindSettings settings(c.typeId);
        EXPECT_EQ(FindItemMenuRecordName(settings), c.name);
        EXPECT_EQ(ItemKindName(c.typeId), c.kindName);
    }
    const CItemMenuRecord* map = FindItemMenuRecord(111);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->layer, 2);
    EXPECT_EQ(map->width, 400);
    EXPECT_EQ(map->height, 400);
}

TEST(ItemKindType, CreatesDefaultSettingsOfItsKind)
{
    // The caller owns what Create returns, here through the unique_ptr.
    std::unique_ptr<CSerializable> created(CSerializable::Type::Create(kTextKind));
    const auto* settings = dynamic_cast<const TextSettings*>(created.get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->row, -1);
    EXPECT_EQ(settings->column, -1);
    EXPECT_EQ(settings->height, -1);
    EXPECT_EQ(settings->width, -1);
    EXPECT_EQ(settings->layer, 5);
    EXPECT_FALSE(settings->locked);
    EXPECT_EQ(CSerializable::Type::Create(kUnknownKind), nullptr);
}

} // namespace
