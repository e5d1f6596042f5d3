// Runs under a locale whose decimal point is a comma (LC_ALL=de_DE.UTF-8).

#include "core/settings/KeyValueFile.h"
#include "core/text/StringUtils.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "tests/core/settings/TestSection.h"

#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>

namespace {

TEST(NumericLocale, TheUserLocaleIsCommaDecimalButNumbersUseAPoint)
{
    // A null second argument only queries the locale. LC_COLLATE shows that the comma-decimal
    // locale really took effect; under plain C the numeric checks would pass without proving
    // anything.
    const char* collate = std::setlocale(LC_COLLATE, nullptr);
    ASSERT_NE(collate, nullptr);
    ASSERT_STREQ(collate, "de_DE.UTF-8") << "the de_DE.UTF-8 locale is missing: run scripts/install-deps.sh";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(FormatString("%.2f", 1.5), "1.50");
}

TEST(NumericLocale, SettingsRoundTripWithADecimalPoint)
{
    ostrel::test::WriteFile(GetAppDataPath() + "/veltrope.ini", "Alpha:ratio=0.75\nAlpha:scale=-12.5\n");
    // Constructing the section registers it, and LoadAll fills registered sections, so this comes
    // first.
    TestSection section("Alpha");
    PersistantData::LoadAll("veltrope");
    EXPECT_FLOAT_EQ(section.ratio, 0.75f);
    EXPECT_DOUBLE_EQ(section.scale, -12.5);

    // Loading leaves a section unmarked and SaveAll rewrites only marked ones, so without this
    // line nothing would be written back.
    section.MarkChanged();
    ASSERT_TRUE(PersistantData::SaveAll());
    // A second object starts from the defaults 0.25 and 2.0, so 0.75 and -12.5 can only have come
    // from the saved file.
    TestSection reloaded("Alpha");
    PersistantData::LoadAll("veltrope");
    EXPECT_FLOAT_EQ(reloaded.ratio, 0.75f);
    EXPECT_DOUBLE_EQ(reloaded.scale, -12.5);

    KeyValueFile store;
    store.ParseLine("real=2.5");
    EXPECT_DOUBLE_EQ(store.GetDouble("real", 0), 2.5);
}

// Everything the program writes, as text: the settings file, formatted
// numbers and position texts.
struct Written {
    std::string settingsFile;
    std::string numbers;
    std::vector<std::string> positions;
};

// Needs an earlier LoadAll, since SaveAll fails without one. The check inside is an EXPECT because
// gtest's ASSERT macros do not compile in a function that returns a value.
Written WriteEverything()
{
    Written written;
    TestSection section("Gamma");
    section.ratio = 0.75f;
    section.scale = -12.5;
    section.MarkChanged();
    EXPECT_TRUE(PersistantData::SaveAll());
    written.settingsFile = ostrel::test::ReadFile(GetAppDataPath() + "/veltrope.ini");
    // %8.5f pads to eight characters, and -0.12750 fills exactly eight, so only the format's own
    // space stands before it.
    written.numbers = FormatString("%.2f %g %e %8.5f", 1.5, 0.25, 12345.678, -0.1275);
    for (auto* format = CUnits::PositionFormatType::First(); format; format = format->Next()) {
        std::string text;
        format->Format(51.5, -0.1275, text);
        written.positions.push_back(format->Name() + ": " + text);
    }
    return written;
}

TEST(NumericLocale, ALaterLocaleChangeDoesNotChangeWhatIsWritten)
{
    PersistantData::LoadAll("veltrope");
    // Taken before the locale changes, as the reference for the second run.
    const Written underC = WriteEverything();
    EXPECT_EQ(underC.numbers, "1.50 0.25 1.234568e+04 -0.12750");

    const ostrel::test::ProcessLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.IsSet()) << "the de_DE.UTF-8 locale is missing: run scripts/install-deps.sh";
    // Confirms that the comma is in force; otherwise the two runs would agree trivially.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const Written underGerman = WriteEverything();
    EXPECT_EQ(underGerman.settingsFile, underC.settingsFile);
    EXPECT_EQ(underGerman.numbers, underC.numbers);
    EXPECT_EQ(underGerman.positions, underC.positions);

    // german is still in scope, so the file is also read back under the comma locale.
    TestSection reloaded("Gamma");
    PersistantData::LoadAll("veltrope");
    EXPECT_FLOAT_EQ(reloaded.ratio, 0.75f);
    EXPECT_DOUBLE_EQ(reloaded.scale, -12.5);
}

} // namespace
