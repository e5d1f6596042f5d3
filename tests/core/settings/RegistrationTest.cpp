// Sections defined in object files that nothing references register
// themselves all the same; this binary never loads the settings.

#include "core/settings/PersistantData.h"

#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Walks the linked list from its head until Next gives null, keeping duplicates so that the caller
// can detect them.
std::vector<std::string> SectionNames()
{
    std::vector<std::string> names;
    for (const PersistantData* section = PersistantData::First(); section; section = section->Next())
        names.push_back(section->Name());
    return names;
}

TEST(SettingsRegistration, UnreferencedSectionsRegisterThemselves)
{
    const std::vector<std::string> names = SectionNames();
    // The set drops repeated names, so equal sizes mean that no name occurs twice.
    const std::set<std::string> unique(names.begin(), names.end());
    EXPECT_TRUE(unique.contains("CFixtureAnchorWatch"));
    EXPECT_TRUE(unique.contains("CFixtureLogbook"));
    EXPECT_EQ(unique.size(), names.size()) << "every section registers once";
}

TEST(SettingsRegistration, SaveAllBeforeLoadAllWritesNothing)
{
    // Every section is marked so that there is something to save. The refusal then comes from the
    // missing LoadAll, which is what supplies the file name, and not from a lack of changes.
    for (PersistantData* section = PersistantData::First(); section; section = section->Next())
        section->MarkChanged();
    EXPECT_FALSE(PersistantData::SaveAll());
    EXPECT_EQ(PersistantData::SettingsFilePath(), "");
    EXPECT_FALSE(ostrel::test::FileExists(GetAppDataPath() + "/veltrope.ini"));
}

} // namespace
