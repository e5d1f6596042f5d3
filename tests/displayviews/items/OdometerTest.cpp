// The odometer item on a page of the real QML engine: the own ship's
// travelled distance set through its state file, the odometer's own files
// in the data folder, its menus recorded.

#include "displayviews/items/Odometer.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "platform/Folders.h"
#include "tests/displayviews/items/GpsItemFixtures.h"
#include "tests/support/KilledSave.h"
#include "tests/support/ObjectFileBytes.h"
#include "tests/support/RecordedMenus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace {

using namespace ostrel::test;
using NDisplayGPS::OdometerDisplay;

// The own ship has travelled that far: its state file replaced and read.
void Travelled(double metres)
{
    const std::string path = TestHome() + "/travelled.vttf";
    // The distance is the first field. The order and widths of the fields have to stay those the
    // own ship reads from its state file; the check of Odometer() below catches a shift of the
    // first one.
    WriteFile(path,
        ObjectFileBytes(COverlayGPSPosition::kFileTypeId,
            Bytes().F64(metres).F64(30.0).F64(0.0).F64(0.0).F64(0.0).U32(CDataAltitude::kBlend).F64(0.0).F64(-1.0)));
    OwnShip().ResetHistory();
    // A failed assertion in a helper leaves only the helper: the calling test runs on with the
    // distance it had before.
    ASSERT_TRUE(OwnShip().LoadPath(path, {}, COverlayGPSPosition::kFileTypeId));
    ASSERT_EQ(OwnShip().Odometer(), metres);
    // Tells the position listeners of the new distance, so that an attached item can follow it.
    Listener<CDataGPSPosition>::Publish(OwnShip());
}

// An odometer file: the reference's bytes and the flag.
std::string OdometerFile(double reference, std::uint8_t paused)
{
    // Nine bytes: a double of eight and the flag. While the odometer runs, the reference is the
    // ship's distance at which it read zero; while paused it is the distance held.
    return Bytes().F64(reference).U8(paused).data;
}

// Each test gets an item page in metric units, a recorder for its menus and no odometer files left
// from the tests before.
class OdometerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An odometer takes up an existing file of its name, so a leftover would change its start.
        // The result is ignored because the file is often not there. A test that uses a new name
        // has to add it here.
        for (const char* name : { "Odometer", "Trip A", "Renamed" })
            std::remove(OdometerDisplay::FilePath(name).c_str());
    }

    // Chooses the entry of the item's own menu.
    void Choose(const CDisplayView::CItemSettings& settings, const std::string& entry)
    {
        // The right click has to come first: it opens the menu in which the entry is then looked
        // up.
        ASSERT_TRUE(page.Live(settings).onRightClick(1, 1));
        CActionSheetItem* item = menus.Entry(entry);
        ASSERT_NE(item, nullptr) << entry;
        item->activate();
    }

    // Declared before the page, so the units are set before it is built and restored after it is
    // gone. The expected texts in m and km depend on them.
    const UnitsForTest units { UnitsForTest::System::Metric };
    RecordedMenus menus;
    ItemPage page;
};

TEST_F(OdometerTest, ReadsFromZeroPausesResumesAndResetsInItsFile)
{
    // Set before the item is attached: with no file it starts at the ship's current distance, here
    // 12,000 m.
    Travelled(12000.0);
    auto& settings = page.Place<OdometerDisplay::CSettings>();
    page.Attach();
    const std::string file = GetAppDataPath() + "/odometer.odo";
    EXPECT_EQ(page.Title(settings), "Odometer");
    EXPECT_EQ(page.Value(settings), "0.00 m");
    // Spelled out rather than made with OdometerFile, so the format is pinned on its own: 12000.0
    // as a little-endian double, then the flag 0. The length is given because the string begins
    // with zero bytes.
    EXPECT_EQ(ReadFile(file), std::string("\x00\x00\x00\x00\x00\x70\xc7\x40\x00", 9));

    struct Step {
        const char* entry; // of the menu, or none
        double travelled;
        const char* shown;
        double reference;
        std::uint8_t paused;
    };
    // Pausing at 13,500 holds 13,500 - 12,000 = 1,500. Resuming at 15,000 sets the reference to
    // 15,000 - 1,500 = 13,500, so the distance sailed while paused is not counted. Reset takes the
    // current 17,000 and also ends the pause. In the last row the ship's distance lies below the
    // reference, which shows as zero and not as -1,000 m.
    const Step steps[] = {
        { "Pause Odometer", 13500.0, "|1.50 km|", 1500.0, 1 },
        { nullptr, 15000.0, "|1.50 km|", 1500.0, 1 },
        { "Resume Odometer", 15000.0, "1.50 km", 13500.0, 0 },
        { nullptr, 16000.0, "2.50 km", 13500.0, 0 },
        { "Pause Odometer", 16000.0, "|2.50 km|", 2500.0, 1 },
        { "Reset Odometer", 17000.0, "0.00 m", 17000.0, 0 },
        { nullptr, 16000.0, "0.00 m", 17000.0, 0 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        // Comes before the menu entry, which works with the distance of that moment. Rows without
        // an entry show that sailing alone leaves the file as it is.
        Travelled(step.travelled);
        if (step.entry)
            Choose(settings, step.entry);
        EXPECT_EQ(page.Value(settings), step.shown);
        EXPECT_EQ(ReadFile(file), OdometerFile(step.reference, step.paused));
    }
}

TEST_F(OdometerTest, NamesShareAFileByTheirSafeLowerCaseSpelling)
{
    struct Case {
        const char* name;
        const char* file;
    };
    // Letters become lower case, the space and the slash drop out, and the name is cut to 25
    // characters. Long names that differ only after that share one file.
    const Case cases[] = {
        { "Odometer", "odometer.odo" },
        { "Trip A", "tripa.odo" },
        { "TRIP A", "tripa.odo" },
        { "trip/a", "tripa.odo" },
        { "Leg_1-2.b+", "leg_1-2.b+.odo" },
        { "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxy.odo" },
        { "abcdefghijklmnopqrstuvwxyZZ", "abcdefghijklmnopqrstuvwxy.odo" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OdometerDisplay::FilePath(c.name), GetAppDataPath() + "/" + c.file) << c.name;

    Travelled(500.0);
    auto& first = page.Place<OdometerDisplay::CSettings>();
    auto& second = page.Place<OdometerDisplay::CSettings>();
    // Named before Attach, which picks the file by the name.
    first.name = "Trip A";
    second.name = "TRIP A";
    page.Attach();
    Travelled(900.0);
    Choose(first, "Pause Odometer");
    // The first item holds 900 - 500 = 400 m in the shared file. Taking the page off and attaching
    // it again makes the second one read that file and show the pause.
    page.pageItem->AttachPage(nullptr);
    page.Attach();
    EXPECT_EQ(page.Title(second), "TRIP A");
    EXPECT_EQ(page.Value(second), "|0.40 km|");
}

TEST_F(OdometerTest, AFileOfAnotherSizeOrWithoutAFiniteReferenceStartsAtZero)
{
    const std::string file = GetAppDataPath() + "/odometer.odo";
    struct Case {
        const char* what;
        std::string contents;
        const char* shown;
    };
    // The contents must have exactly nine bytes and a finite reference, whatever the flag says.
    // The last two rows are valid: 1,000 m held while paused, and 8,000 - 7,800 = 200 m while
    // running.
    const Case cases[] = {
        { "5 bytes", std::string("\x00\x00\x00\x00\x00", 5), "0.00 m" },
        { "empty", std::string(), "0.00 m" },
        { "10 bytes", OdometerFile(100.0, 1) + "x", "0.00 m" },
        { "NaN", OdometerFile(std::numeric_limits<double>::quiet_NaN(), 0), "0.00 m" },
        { "infinite", OdometerFile(-std::numeric_limits<double>::infinity(), 1), "0.00 m" },
        { "paused at 1 km", OdometerFile(1000.0, 1), "|1.00 km|" },
        { "running from 7,800 m", OdometerFile(7800.0, 0), "0.20 km" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Travelled(8000.0);
        WriteFile(file, c.contents);
        // A new page for each case, so its item starts from the file just written and not from
        // what an earlier one held.
        ItemPage shown;
        auto& settings = shown.Place<OdometerDisplay::CSettings>();
        shown.Attach();
        EXPECT_EQ(shown.Value(settings), c.shown);
        // A refused file is replaced at once by a running odometer with the current 8,000 m as its
        // reference. A valid one is read without being rewritten.
        if (std::string(c.shown) == "0.00 m")
            EXPECT_EQ(ReadFile(file), OdometerFile(8000.0, 0)) << "written anew";
        else
            EXPECT_EQ(ReadFile(file), c.contents);
    }
}

TEST_F(OdometerTest, ASaveKilledAtAnyStepKeepsTheOldFile)
{
    Travelled(12000.0);
    auto& settings = page.Place<OdometerDisplay::CSettings>();
    page.Attach();
    const std::string file = GetAppDataPath() + "/odometer.odo";
    const std::string before = ReadFile(file);
    // Makes sure a real file is there, as two empty reads would also compare equal.
    ASSERT_EQ(before.size(), OdometerDisplay::kFileSize);
    auto& odometer = static_cast<OdometerDisplay&>(page.Live(settings));
    Travelled(13000.0);

    const int steps = CountSaveSteps([&] { odometer.Pause(); });
    ASSERT_GE(steps, 5) << "the file goes through the atomic writer";
    odometer.Resume();
    // Resuming at 13,000 m with 1,000 m held gives the reference 12,000 and flag 0. A finished
    // Pause would write 1,000 and flag 1, so any part of the new save would show.
    const std::string resumed = ReadFile(file);
    // Stops short of the last counted step: the old file has to survive a kill at each step before
    // it.
    for (int step = 1; step < steps; ++step) {
        RunSaveKilledAt(step, [&] { odometer.Pause(); });
        EXPECT_EQ(ReadFile(file), resumed) << "killed at step " << step;
    }
}

TEST_F(OdometerTest, ChangeNameTakesTheTrimmedNameAndItsFile)
{
    Travelled(3000.0);
    auto& settings = page.Place<OdometerDisplay::CSettings>();
    page.Attach();
    auto& odometer = page.Live(settings);
    CMenuTree withoutDialog("", nullptr);
    odometer.addEditMenus(withoutDialog, {});
    EXPECT_EQ(withoutDialog.root.ChildCount(), 0) << "no dialog, no entry";

    std::string answer;
    std::vector<std::string> asked;
    // The handler captures locals of this test and answers at once, so it is removed again further
    // down, before they go.
    SetOdometerDialogHandler([&](const std::string& name, VT_HWND, OdometerNameDone done) {
        asked.push_back(name);
        done(answer);
    });
    const auto rename = [&](const std::string& entered) {
        answer = entered;
        CMenuTree menu("", nullptr);
        odometer.addEditMenus(menu, {});
        ASSERT_EQ(menu.root.ChildCount(), 1);
        EXPECT_EQ(menu.root.children.front()->text, "Change Name");
        dynamic_cast<CActionSheetItem*>(menu.root.children.front())->activate();
    };
    Travelled(3500.0);
    // Clears the page's modified flag, so that the checks below see only what the renames do.
    page.page->TakeModified();
    // Nothing is left after trimming, so the name, the page and the running distance of 3,500 -
    // 3,000 = 500 m all stay.
    rename(" \t\r\n");
    EXPECT_EQ(settings.name, "Odometer");
    EXPECT_FALSE(page.page->TakeModified());
    EXPECT_EQ(page.Value(settings), "0.50 km");

    // The new name has no file yet, so the odometer starts at zero with the reference 3,500
    // instead of taking its 500 m along.
    rename("  Renamed\n");
    SetOdometerDialogHandler(nullptr);
    // The dialog was offered the old name both times, since the blank answer had not changed it.
    EXPECT_EQ(asked, (std::vector<std::string> { "Odometer", "Odometer" }));
    EXPECT_EQ(settings.name, "Renamed");
    EXPECT_TRUE(page.page->TakeModified());
    EXPECT_EQ(page.Title(settings), "Renamed");
    EXPECT_EQ(page.Value(settings), "0.00 m");
    EXPECT_EQ(ReadFile(GetAppDataPath() + "/renamed.odo"), OdometerFile(3500.0, 0));
    EXPECT_TRUE(FileExists(GetAppDataPath() + "/odometer.odo")) << "the old name's file stays";
}

TEST(OdometerSettings, KeepTheNameInAChunkOfItsOwn)
{
    OdometerDisplay::CSettings settings;
    EXPECT_EQ(settings.name, "Odometer");
    // Set along with the name to show that the placement and the odometer's own chunk both survive
    // one save and load.
    settings.column = 4;
    settings.name = "Trip A";
    const std::string path = GetAppDataPath() + "/odometer-settings.obj";
    ASSERT_TRUE(settings.SavePath(path, {}, 0));
    OdometerDisplay::CSettings read;
    ASSERT_TRUE(read.LoadPath(path, {}, 0));
    EXPECT_EQ(read.column, 4);
    EXPECT_EQ(read.name, "Trip A");
}

} // namespace
