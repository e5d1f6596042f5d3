/*
 * Checks how the unit settings travel between the menu, the shared g_units object, the settings
 * file and the magnetic model. Load() writes a settings file and reads it into g_units, Choose()
 * builds the units menu and activates one entry, and Saved() reads the file again to see what
 * reached the disk. A listener counts the updates that are published. All tests work on the same
 * g_units and the same file, so the fixture resets both before each test. The later tests follow
 * the magnetic variation as the ship moves, as the model fails and as magnetic bearings are
 * chosen.
 */
#include "core/channels/Listener.h"
#include "core/geo/MagneticModel.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/KeyValueFile.h"
#include "core/units/DefaultUnits.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"

#include "platform/Folders.h"
#include "shell/ActionSheetMenu.h"
#include "tests/core/units/UnitsTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using ostrel::test::kDeg;
using ostrel::test::ReadFile;
using ostrel::test::WriteFile;

constexpr double kJune2026 = 1780272000.0; // 2026-06-01 00:00 UTC

// Nothing subscribes this listener by hand; creating it is enough. Tests create it after Load() so
// that the count covers only the choices that follow.
class UnitsChangeCounter final : public Listener<CUnits> {
public:
    void OnUpdate(CUnits& units) override
    {
        ++count;
        last = &units;
    }
    int count = 0;
    // Lets a test check that the update carries g_units itself and not a copy.
    CUnits* last = nullptr;
};

class UnitsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes what an earlier test saved; it does not matter if there is no file. The units
        // are then reset by assignment, so g_units goes on pointing to the same object.
        std::remove(SettingsFile().c_str());
        *g_units = CUnits {};
    }

    static std::string SettingsFile() { return GetAppDataPath() + "/veltrope.ini"; }

    static void Load(const std::string& contents)
    {
        WriteFile(SettingsFile(), contents);
        // The name is the stem of the file in SettingsFile(), so the two have to change together.
        PersistantData::LoadAll("veltrope");
    }

    static KeyValueFile Saved()
    {
        // Reads into a new store, so the checks see what was written to disk and not values still
        // held in memory.
        KeyValueFile store;
        store.Load(SettingsFile());
        return store;
    }

    static CGlobalSettingsType* UnitsPage()
    {
        // Walks the linked list of settings pages and returns null when no page has the title.
        // BuildMenu() relies on the page being found.
        for (CGlobalSettingsType* page = CGlobalSettingsType::First(); page; page = page->Next()) {
            if (page->Title() == "Units")
                return page;
        }
        return nullptr;
    }

    // The units menu under the prefix "Settings:".
    static CMenuTree* BuildMenu(CMenuTree& menu)
    {
        EXPECT_TRUE(UnitsPage()->addMenu(&menu, "Settings:", VT_HWND {}));
        return &menu;
    }

    static TreeViewNode* Entry(CMenuTree& menu, const std::string& path)
    {
        // Splits the path at its last colon: "Settings:Units:Heights:Feet" gives the branch
        // "Settings:Units:Heights" and the entry text "Feet". Entry texts must therefore hold no
        // colon, though commas and slashes are fine.
        const std::size_t last = path.rfind(':');
        TreeViewNode* branch = menu.root.FindByPath(path.substr(0, last), ':');
        if (!branch)
            return nullptr;
        for (TreeViewNode* child : branch->children) {
            // Nodes without data are passed over, so a submenu is not mistaken for an entry that
            // can be chosen.
            if (child->data && child->text == path.substr(last + 1))
                return child;
        }
        return nullptr;
    }

    static void Choose(const std::string& path)
    {
        // A new menu is built for each choice and lives until the entry has run. The ASSERT checks
        // below return from Choose() only, so the calling test goes on after a failure.
        CMenuTree menu("Settings", nullptr);
        BuildMenu(menu);
        TreeViewNode* entry = Entry(menu, path);
        ASSERT_NE(entry, nullptr) << path;
        // The cast below is unchecked, so the entry must first prove to be one that this menu has
        // taken in.
        ASSERT_EQ(entry->data, &menu) << "an entry adopted by the menu";
        static_cast<CActionSheetItem*>(entry)->activate();
    }

    static std::string ModelFile() { return GetBuiltinPath("WMM_COF", "txt"); }
};

TEST_F(UnitsSettingsTest, UnitsPageIsRegistered)
{
    CGlobalSettingsType* page = UnitsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Number(), 60);
}

TEST_F(UnitsSettingsTest, MenuListsTheChoicesWithTheCurrentOnesMarked)
{
    CMenuTree menu("Settings", nullptr);
    BuildMenu(menu);
    TreeViewNode* units = menu.root.FindByPath("Settings:Units", ':');
    ASSERT_NE(units, nullptr);
    std::vector<std::string> texts;
    for (TreeViewNode* child : units->children)
        texts.push_back(child->text);
    EXPECT_EQ(texts,
        (std::vector<std::string> { "Statute", "Nautical", "Metric", "Heights", "Position format", "Bearings" }));

    struct Marked {
        const char* path;
        int appearance;
    };
    // An appearance of 5 marks the current choice and 0 the others. The marks match a default
    // CUnits: statute units, feet, Deg,Min and true north.
    const Marked marks[] = {
        { "Settings:Units:Statute", 5 },
        { "Settings:Units:Nautical", 0 },
        { "Settings:Units:Metric", 0 },
        { "Settings:Units:Heights:Meters", 0 },
        { "Settings:Units:Heights:Feet", 5 },
        { "Settings:Units:Position format:Deg,Min", 5 },
        { "Settings:Units:Position format:MGRS", 0 },
        { "Settings:Units:Bearings:True North", 5 },
        { "Settings:Units:Bearings:Magnetic", 0 },
    };
    for (const Marked& mark : marks) {
        TreeViewNode* entry = Entry(menu, mark.path);
        ASSERT_NE(entry, nullptr) << mark.path;
        EXPECT_EQ(entry->appearance, mark.appearance) << mark.path;
    }

    std::vector<std::string> formats;
    for (TreeViewNode* child : menu.root.FindByPath("Settings:Units:Position format", ':')->children)
        formats.push_back(child->text);
    EXPECT_EQ(formats,
        (std::vector<std::string> { "UTM/WGS84 bands", "UTM on WGS84", "British National Grid", "NZTM", "MGRS",
            "Irish Grid", "Degrees", "Deg,Min,Sec", "Deg,Min" }));
}

TEST_F(UnitsSettingsTest, ChoosingMetricSetsEveryUnitSavesAndPublishesOnce)
{
    Load("");
    // A choice sets five fields here but must publish once, after which listeners see the complete
    // set.
    UnitsChangeCounter counter;
    Choose("Settings:Units:Metric");

    EXPECT_EQ(g_units->distanceUnit, CUnits::kKilometres);
    EXPECT_EQ(g_units->smallDistanceUnit, CUnits::kMetres);
    EXPECT_EQ(g_units->speedUnit, CUnits::kKmh);
    EXPECT_EQ(g_units->heightUnit, CUnits::kHeightMetres);
    EXPECT_EQ(g_units->temperatureUnit, CUnits::kCelsius);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, g_units);
    // -1 is the fallback for a missing key and not one of the expected indices, so a key that was
    // not saved fails the check.
    EXPECT_EQ(Saved().GetInt("CDefaultUnits:units", -1), 2);
    EXPECT_EQ(Saved().GetInt("CDefaultUnits:speed", -1), 2);
    EXPECT_EQ(Saved().GetInt("CDefaultUnits:depth", -1), 1);
    EXPECT_EQ(Saved().GetInt("CDefaultUnits:temperature", -1), 0);
    // The choice has already saved the section, so nothing may be left marked for a later save.
    EXPECT_FALSE(CDefaultUnits::Section().IsChanged());
}

TEST_F(UnitsSettingsTest, EachChoice)
{
    Load("");
    UnitsChangeCounter counter;

    // Metric comes first so that heights and temperature differ from the defaults. Only then can
    // the nautical choice show that it leaves both alone.
    Choose("Settings:Units:Metric");
    Choose("Settings:Units:Nautical");
    EXPECT_EQ(g_units->distanceUnit, CUnits::kNauticalMiles);
    EXPECT_EQ(g_units->smallDistanceUnit, CUnits::kYards);
    EXPECT_EQ(g_units->speedUnit, CUnits::kKnots);
    EXPECT_EQ(g_units->heightUnit, CUnits::kHeightMetres) << "heights unchanged";
    EXPECT_EQ(g_units->temperatureUnit, CUnits::kCelsius) << "temperature unchanged";

    Choose("Settings:Units:Statute");
    EXPECT_EQ(g_units->distanceUnit, CUnits::kMiles);
    EXPECT_EQ(g_units->smallDistanceUnit, CUnits::kFeet);
    EXPECT_EQ(g_units->speedUnit, CUnits::kMph);
    EXPECT_EQ(g_units->heightUnit, CUnits::kHeightFeet);
    EXPECT_EQ(g_units->temperatureUnit, CUnits::kFahrenheit);

    Choose("Settings:Units:Heights:Meters");
    EXPECT_EQ(g_units->heightUnit, CUnits::kHeightMetres);
    Choose("Settings:Units:Heights:Feet");
    EXPECT_EQ(g_units->heightUnit, CUnits::kHeightFeet);

    Choose("Settings:Units:Position format:British National Grid");
    EXPECT_EQ(g_units->positionFormat->Name(), "British National Grid");
    EXPECT_EQ(Saved().GetString("CDefaultUnits:posnfmt"), "British National Grid");

    Choose("Settings:Units:Bearings:True North");
    EXPECT_EQ(g_units->bearingReference, CUnits::kTrueNorth);
    // One update for each of the seven choices. True north was already set and is counted too, so
    // a choice publishes even when it changes nothing.
    EXPECT_EQ(counter.count, 7);

    CMenuTree menu("Settings", nullptr);
    BuildMenu(menu);
    EXPECT_EQ(Entry(menu, "Settings:Units:Position format:British National Grid")->appearance, 5);
    EXPECT_EQ(Entry(menu, "Settings:Units:Position format:Deg,Min")->appearance, 0);
    EXPECT_EQ(Entry(menu, "Settings:Units:Statute")->appearance, 5);
}

TEST_F(UnitsSettingsTest, ReadsAndChecksTheSection)
{
    // The file has no key for the small distance unit here; yards must follow from the nautical
    // distance unit.
    Load("CDefaultUnits:units=1\n"
         "CDefaultUnits:speed=3\n"
         "CDefaultUnits:depth=2\n"
         "CDefaultUnits:posnfmt=Irish Grid\n"
         "CDefaultUnits:bearings=1\n"
         "CDefaultUnits:temperature=0\n");
    EXPECT_EQ(g_units->distanceUnit, CUnits::kNauticalMiles);
    EXPECT_EQ(g_units->smallDistanceUnit, CUnits::kYards) << "derived from the distance unit";
    EXPECT_EQ(g_units->speedUnit, CUnits::kMetresPerSecond);
    EXPECT_EQ(g_units->heightUnit, CUnits::kFathoms);
    EXPECT_EQ(g_units->positionFormat->Name(), "Irish Grid");
    EXPECT_EQ(g_units->bearingReference, CUnits::kMagnetic);
    EXPECT_EQ(g_units->temperatureUnit, CUnits::kCelsius);
    EXPECT_EQ(g_units->variationLatitude, 999.0) << "missing keys keep their values";
}

TEST_F(UnitsSettingsTest, UnknownIndicesAndNamesKeepTheDefaults)
{
    // Values outside the known indices, on either side, must leave the field as it was instead of
    // being stored. The format name differs from a registered one only in the case of one letter.
    Load("CDefaultUnits:units=6\n"
         "CDefaultUnits:speed=-1\n"
         "CDefaultUnits:depth=3\n"
         "CDefaultUnits:posnfmt=Deg,min\n"
         "CDefaultUnits:bearings=2\n"
         "CDefaultUnits:temperature=7\n");
    const CUnits defaults;
    EXPECT_EQ(g_units->distanceUnit, defaults.distanceUnit);
    EXPECT_EQ(g_units->smallDistanceUnit, defaults.smallDistanceUnit);
    EXPECT_EQ(g_units->speedUnit, defaults.speedUnit);
    EXPECT_EQ(g_units->heightUnit, defaults.heightUnit);
    EXPECT_EQ(g_units->positionFormat->Name(), "Deg,Min");
    EXPECT_EQ(g_units->bearingReference, defaults.bearingReference);
    EXPECT_EQ(g_units->temperatureUnit, defaults.temperatureUnit);

    std::string text;
    // The results are not checked; the calls only have to work with the units that the bad section
    // left behind. That is why one string can take both outputs.
    g_units->FormatDistance(1000, text, text);
    g_units->FormatSpeed(5, text);
    g_units->FormatHeight(5, text);
}

TEST_F(UnitsSettingsTest, RoundTripsThroughTheSettingsFile)
{
    Load("");
    // The small distance unit is left out on purpose: it still holds feet when the file is saved,
    // and must come back as metres because it is derived from kilometres on loading.
    g_units->distanceUnit = CUnits::kKilometres;
    g_units->speedUnit = CUnits::kKnots;
    g_units->heightUnit = CUnits::kFathoms;
    g_units->positionFormat = FindPositionFormat("UTM/WGS84 bands");
    g_units->bearingReference = CUnits::kMagnetic;
    g_units->temperatureUnit = CUnits::kCelsius;
    // The fractions here are exact in binary, but they still have to survive being written as
    // text, since the checks below ask for equality and allow no tolerance.
    g_units->magneticVariation = -3.25f;
    g_units->variationLatitude = 50.5;
    g_units->variationLongitude = -4.25;
    g_units->variationTime = kJune2026;
    // The fields were written directly and not through the menu, so the section has to be marked
    // by hand before saving.
    CDefaultUnits::Section().MarkChanged();
    ASSERT_TRUE(PersistantData::SaveAll());

    *g_units = CUnits {};
    // The units were reset just before, so whatever is found now must have come from the file.
    PersistantData::LoadAll("veltrope");
    EXPECT_EQ(g_units->distanceUnit, CUnits::kKilometres);
    EXPECT_EQ(g_units->smallDistanceUnit, CUnits::kMetres);
    EXPECT_EQ(g_units->speedUnit, CUnits::kKnots);
    EXPECT_EQ(g_units->heightUnit, CUnits::kFathoms);
    EXPECT_EQ(g_units->positionFormat->Name(), "UTM/WGS84 bands");
    EXPECT_EQ(g_units->bearingReference, CUnits::kMagnetic);
    EXPECT_EQ(g_units->temperatureUnit, CUnits::kCelsius);
    EXPECT_EQ(g_units->magneticVariation, -3.25f);
    EXPECT_EQ(g_units->variationLatitude, 50.5);
    EXPECT_EQ(g_units->variationLongitude, -4.25);
    EXPECT_EQ(g_units->variationTime, kJune2026);
    EXPECT_EQ(std::string(g_units->GetBearingSuffix()), kDeg + "M");
}

TEST_F(UnitsSettingsTest, VariationFollowsTheShipADegreeAtATime)
{
    Load("");
    CUnits& units = *g_units;
    // No variation has been computed yet, so the first position is used at once and its place and
    // time are remembered.
    units.UpdateMagneticVariation(50.0, -4.0, kJune2026);
    const std::optional<float> expected = CalcMagneticVariation(50.0, -4.0, 100, kJune2026, ModelFile());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(units.magneticVariation, *expected);
    EXPECT_EQ(units.variationLatitude, 50.0);
    EXPECT_EQ(units.variationLongitude, -4.0);
    EXPECT_EQ(units.variationTime, kJune2026);
    EXPECT_TRUE(CDefaultUnits::Section().IsChanged());

    // 0.9 squared plus 0.2 squared is 0.81 + 0.04 = 0.85, which is below the limit of 1, so the
    // old values stay although a year has passed.
    units.UpdateMagneticVariation(50.9, -3.8, kJune2026 + 86400 * 365); // 0.85 squared degrees
    EXPECT_EQ(units.variationLatitude, 50.0);
    EXPECT_EQ(units.variationTime, kJune2026) << "time alone never recomputes";

    // The distance is measured from the place of the last computation, not from the last call.
    // From latitude 50.0 it is exactly 1 and triggers a new value; from 50.9 it would be only
    // 0.05, and a slowly moving ship might go on without an update.
    units.UpdateMagneticVariation(51.0, -4.0, kJune2026 + 3600); // exactly 1 squared degree
    EXPECT_EQ(units.variationLatitude, 51.0);
    EXPECT_EQ(units.magneticVariation, *CalcMagneticVariation(51.0, -4.0, 100, kJune2026 + 3600, ModelFile()));

    // NaN and a latitude beyond the pole are ignored, and the last good place stays.
    units.UpdateMagneticVariation(std::nan(""), 0.0, kJune2026);
    units.UpdateMagneticVariation(95.0, 0.0, kJune2026);
    EXPECT_EQ(units.variationLatitude, 51.0);
}

TEST_F(UnitsSettingsTest, FailedVariationKeepsBearingsTrueAndRetries)
{
    Load("");
    // The model is shared with the other tests, so its text is kept and written back below. The
    // checks in between are EXPECT checks, which do not leave the test before the file is
    // restored.
    const std::string model = ReadFile(ModelFile());
    WriteFile(ModelFile(), "not a model\n");

    UnitsChangeCounter counter;
    // Holds back whatever is printed while the model cannot be read, so that it does not clutter
    // the test output.
    testing::internal::CaptureStdout();
    Choose("Settings:Units:Bearings:Magnetic");
    g_units->UpdateMagneticVariation(50.0, -4.0, kJune2026);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_units->bearingReference, CUnits::kMagnetic);
    EXPECT_FALSE(g_units->ShowsMagneticBearings());
    std::string text;
    g_units->FormatBearingWithSuffix(10.0f, text);
    EXPECT_EQ(text, "010" + kDeg + "T") << "a true bearing is never labelled magnetic";

    WriteFile(ModelFile(), model);
    // The same place and time as the failed attempt. Had the failure recorded the place, this call
    // would find a distance of 0 and compute nothing.
    g_units->UpdateMagneticVariation(50.0, -4.0, kJune2026);
    EXPECT_TRUE(g_units->ShowsMagneticBearings()) << "the next update retries";
    EXPECT_EQ(g_units->magneticVariation, *CalcMagneticVariation(50.0, -4.0, 100, kJune2026, ModelFile()));
    EXPECT_EQ(std::string(g_units->GetBearingSuffix()), kDeg + "M");
}

TEST_F(UnitsSettingsTest, ChoosingMagneticRecomputesWhereTheVariationWasLastComputed)
{
    Load("");
    // Zero is plainly not the variation at this place, so the check below can tell whether
    // choosing magnetic bearings computed a new one.
    g_units->magneticVariation = 0.0f;
    g_units->variationLatitude = -41.3;
    g_units->variationLongitude = 174.8;
    g_units->variationTime = kJune2026;
    UnitsChangeCounter counter;
    Choose("Settings:Units:Bearings:Magnetic");
    EXPECT_EQ(g_units->bearingReference, CUnits::kMagnetic);
    EXPECT_EQ(g_units->magneticVariation, *CalcMagneticVariation(-41.3, 174.8, 100, kJune2026, ModelFile()));
    EXPECT_EQ(g_units->variationLatitude, -41.3);
    EXPECT_EQ(g_units->variationLongitude, 174.8);
    // The stored time is used again, not the current one, which makes the expected variation
    // repeatable.
    EXPECT_EQ(g_units->variationTime, kJune2026);
    EXPECT_EQ(counter.count, 1);

    std::string text;
    g_units->FormatBearingWithSuffix(30.0f, text);
    // An easterly variation is subtracted: 30 less about 23 leaves 7.
    EXPECT_EQ(text, "007" + kDeg + "M") << "Wellington's variation is about 23 degrees east";
}

TEST_F(UnitsSettingsTest, ChoosingMagneticWithoutAPlaceWaitsForTheShip)
{
    Load("");
    Choose("Settings:Units:Bearings:Magnetic");
    EXPECT_EQ(g_units->bearingReference, CUnits::kMagnetic);
    // With no place to compute for, the choice is kept but bearings stay true. The place alone
    // tells that the variation is unknown; the time reads 0 here and not 999.
    EXPECT_EQ(g_units->variationLatitude, 999.0);
    EXPECT_EQ(g_units->variationTime, 0.0);
    EXPECT_EQ(std::string(g_units->GetBearingSuffix()), kDeg + "T");
    // The first position from the ship supplies the missing place, and the label changes without
    // another choice in the menu.
    g_units->UpdateMagneticVariation(51.5, -0.13, kJune2026);
    EXPECT_EQ(std::string(g_units->GetBearingSuffix()), kDeg + "M");
}

} // namespace
