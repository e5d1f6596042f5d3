// Runs under a locale whose decimal point is a comma (LC_ALL=de_DE.UTF-8).

#include "core/settings/KeyValueFile.h"
#include "core/text/StringUtils.h"
#include "tests/core/settings/TestSection.h"

#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace {

TEST(NumericLocale, TheUserLocaleIsCommaDecimalButNumbersUseAPoint)
{
    const char* collate = std::setlocale(LC_COLLATE, nullptr);
    ASSERT_NE(collate, nullptr);
    ASSERT_STREQ(collate, "de_DE.UTF-8") << "the de_DE.UTF-8 locale is missing: run scripts/install-deps.sh";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(FormatString("%.2f", 1.5), "1.50");
}

TEST(NumericLocale, SettingsRoundTripWithADecimalPoint)
{
    ostrel::test::WriteFile(GetAppDataPath() + "/veltrope.ini", "Alpha:ratio=0.75\nAlpha:scale=-12.5\n");
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    EXPECT_FLOAT_EQ(section.ratio, 0.75f);
    EXPECT_DOUBLE_EQ(section.scale, -12.5);

    section.MarkChanged();
    ASSERT_TRUE(PersistantData::SaveAll());
    TestSection reloaded("Alpha");
    PersistantData::LoadAll("veltrope");
    EXPECT_FLOAT_EQ(reloaded.ratio, 0.75f);
    EXPECT_DOUBLE_EQ(reloaded.scale, -12.5);

    KeyValueFile store;
    store.ParseLine("real=2.5");
    EXPECT_DOUBLE_EQ(store.GetDouble("real", 0), 2.5);
}

} // namespace
