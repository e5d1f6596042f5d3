/*
 * Runs the map data copy on real folders under the test home and compares the files, the reported
 * result and what the user would be shown. The copy reports its end through a callback, so the
 * Copy helper waits for that and hands back the result. Progress dialog, message boxes and folder
 * chooser are replaced by recording or scripted ones, which have to be in place before the copy
 * starts.
 */
#include "charts/maplist/MapDataCopy.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "shell/FolderChooser.h"
#include "shell/MessageBoxes.h"
#include "tests/support/PollingProgressDialog.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

using ostrel::test::FileExists;
using ostrel::test::PollingProgressDialog;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;

namespace {

void Put(const std::string& path, const std::string& contents)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(WriteTextFile(path, contents)) << path;
}

std::optional<bool> Copy(const std::string& source, const std::string& destination)
{
    std::optional<bool> result;
    int calls = 0;
    CopyQctDirectory(VT_HWND {}, source, destination, [&](bool copied) {
        result = copied;
        ++calls;
    });
    WaitUntil([&] { return result.has_value(); });
    // Catches a second callback. A callback that never came shows as an empty result instead,
    // which equals neither true nor false.
    EXPECT_LE(calls, 1);
    return result;
}

const std::string kSource = "/copy/source";
const std::string kDestination = "/copy/destination";

std::string Home(const std::string& path)
{
    return TestHome() + path;
}

TEST(MapDataCopy, TakesMapDataOnly)
{
    Put(Home(kSource + "/a.vtc"), "chart");
    Put(Home(kSource + "/notes.txt"), "notes");
    Put(Home(kSource + "/b.VTPKG"), "package");
    // The name x.dat is not that of a map file; the file belongs to the copy because it lies in a
    // .vc3 folder.
    Put(Home(kSource + "/c.vc3/x.dat"), "chunk part");
    Put(Home(kSource + "/redir/K_vtq.txt"), "places.vtq");
    Put(Home(kSource + "/deep/er/p.vtq"), "places");
    Put(Home(kSource + "/.git/d.vtc"), "hidden");
    Put(Home(kSource + "/.e.vtc"), "hidden");
    // The link leads back to the source itself, so a walk that followed links without remembering
    // visited folders would go round in circles.
    ASSERT_EQ(symlink(Home(kSource).c_str(), Home(kSource + "/deep/loop").c_str()), 0);
    PollingProgressDialog dialog;

    EXPECT_EQ(Copy(Home(kSource), Home(kDestination)), true);
    EXPECT_EQ(dialog.title, "Copying map data...");
    // The sizes in bytes of the five files that are copied, 38 in all; notes and hidden files must
    // not count towards the total.
    EXPECT_EQ(dialog.total, 5 + 7 + 10 + 10 + 6);
    EXPECT_EQ(dialog.done, dialog.total);
    EXPECT_EQ(dialog.errorText, "");
    EXPECT_EQ(ReadFile(Home(kDestination + "/a.vtc")), "chart");
    EXPECT_EQ(ReadFile(Home(kDestination + "/b.VTPKG")), "package");
    EXPECT_EQ(ReadFile(Home(kDestination + "/c.vc3/x.dat")), "chunk part");
    EXPECT_EQ(ReadFile(Home(kDestination + "/redir/K_vtq.txt")), "places.vtq");
    EXPECT_EQ(ReadFile(Home(kDestination + "/deep/er/p.vtq")), "places");
    EXPECT_FALSE(FileExists(Home(kDestination + "/notes.txt")));
    EXPECT_FALSE(FileExists(Home(kDestination + "/.git")));
    EXPECT_FALSE(FileExists(Home(kDestination + "/.e.vtc")));
    EXPECT_FALSE(FileExists(Home(kDestination + "/deep/loop/deep"))) << "a linked folder is visited once";
}

TEST(MapDataCopy, WithoutADialogTheCopyStillCompletes)
{
    Put(Home(kSource + "/a.vtc"), "chart");
    EXPECT_EQ(Copy(Home(kSource), Home(kDestination)), true);
    EXPECT_EQ(ReadFile(Home(kDestination + "/a.vtc")), "chart");

    ASSERT_TRUE(CreateDirectoryRecursive(Home("/copy/empty")));
    // A source with nothing to copy is a success, unlike the missing one below.
    EXPECT_EQ(Copy(Home("/copy/empty"), Home(kDestination)), true);
    EXPECT_EQ(Copy(Home("/copy/missing"), Home(kDestination)), false) << "an unreadable source";
    EXPECT_EQ(Copy("", Home(kDestination)), false);
    EXPECT_EQ(Copy(Home(kSource), ""), false);
}

TEST(MapDataCopy, RefusesToCopyIntoItself)
{
    Put(Home(kSource + "/a.vtc"), "chart");
    ASSERT_TRUE(CreateDirectoryRecursive(Home(kSource + "/sub")));
    // This path lies outside the source by name but leads into it, so comparing the path texts
    // would not be enough to refuse it.
    ASSERT_EQ(symlink(Home(kSource + "/sub").c_str(), Home("/copy/link-into-source").c_str()), 0);
    std::vector<std::string> messages;
    {
        ostrel::test::RecordedMessageBoxes recorded(
            1, [&messages](const ostrel::test::RecordedMessageBox& box) { messages.push_back(box.title); });
        for (const std::string& destination : { kSource, kSource + "/", kSource + "/sub", kSource + "/sub/deeper",
                 std::string("/copy/link-into-source") })
            EXPECT_EQ(Copy(Home(kSource), Home(destination)), false) << destination;
    }
    // One message for each of the five refused destinations.
    EXPECT_EQ(messages.size(), 5u);
    std::vector<std::string> names;
    ASSERT_TRUE(ListDirectory(Home(kSource), names));
    std::sort(names.begin(), names.end());
    // Sorted above, since the comparison needs a fixed order. An extra name here would mean that a
    // refused copy had already created something.
    EXPECT_EQ(names, (std::vector<std::string> { "a.vtc", "sub" })) << "the source is left as it was";
    names.clear();
    ASSERT_TRUE(ListDirectory(Home(kSource + "/sub"), names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ReadFile(Home(kSource + "/a.vtc")), "chart");
}

TEST(MapDataCopy, AFailedWriteOfAHugeFileKeepsTheOlderCopyAndGivesTheHint)
{
    const std::string huge = Home(kSource + "/huge.vtc");
    Put(huge, "");
    // Only the length is set, so the file takes hardly any disk space. 5 GiB is above the 4 GiB
    // limit of FAT32, which the hint in the error text depends on; the 64-bit type is needed
    // because 5 << 30 overflows an int.
    ASSERT_EQ(truncate(huge.c_str(), std::int64_t { 5 } << 30), 0) << "a sparse 5 GiB chart";
    Put(Home(kDestination + "/huge.vtc"), "older copy");
    PollingProgressDialog dialog;
    std::optional<bool> result;
    {
        // Makes the write fail at 8 MiB, long before 5 GiB are copied. The block ends the limit
        // before the results are checked.
        const ostrel::test::FileSizeLimit limit(8 << 20);
        result = Copy(Home(kSource), Home(kDestination));
    }
    EXPECT_EQ(result, false);
    EXPECT_EQ(dialog.total, std::int64_t { 5 } << 30);
    // On Linux, errno 27 is EFBIG, the error for a file that grows too large.
    const std::string expected = "Write to \"" + Home(kDestination + "/huge.vtc") + "\" failed. errno=27"
        + "\nThe file is too large for the FAT32 file system. We recommend using only maps downloaded from the "
          "Tolvane using the latest version of the app.";
    EXPECT_EQ(dialog.errorText, expected);
    // A failed copy must neither touch the existing file nor leave its temporary one behind.
    EXPECT_EQ(ReadFile(Home(kDestination + "/huge.vtc")), "older copy");
    EXPECT_FALSE(FileExists(Home(kDestination + "/huge.vtc.tmp")));
}

TEST(MapDataCopy, CancelStopsAndLeavesNoPartialFile)
{
    const std::string big = Home(kSource + "/big.vtc");
    Put(big, "");
    // 2 GiB make the copy long enough to be stopped midway, as the check on dialog.done requires.
    ASSERT_EQ(truncate(big.c_str(), std::int64_t { 2 } << 30), 0);
    PollingProgressDialog dialog;
    dialog.cancelAt = 1;

    EXPECT_EQ(Copy(Home(kSource), Home(kDestination)), false);
    EXPECT_LT(dialog.done, std::int64_t { 2 } << 30);
    // Cancelling gives the result false like a failure, but without an error text.
    EXPECT_EQ(dialog.errorText, "");
    EXPECT_FALSE(FileExists(Home(kDestination + "/big.vtc")));
    EXPECT_FALSE(FileExists(Home(kDestination + "/big.vtc.tmp")));
}

TEST(MapDataCopy, TheFolderChoosersPickTheOtherSide)
{
    Put(Home("/app/a.vtc"), "inside");
    Put(Home("/card/b.vtc"), "outside");
    // The handler takes one answer per call, so the order matters: first the destination of the
    // backup, then the source to bring in.
    std::vector<std::string> chosen { Home("/backup"), Home("/card") };
    SetChooseFolderHandler([&chosen](VT_HWND, const std::string&, FolderChosen done) {
        const std::string folder = chosen.front();
        chosen.erase(chosen.begin());
        // Answers from the event loop after the handler has returned, as a real dialog would; done
        // and folder are captured by value because the handler's locals are gone by then.
        QTimer::singleShot(0, [done, folder] { done(folder); });
        return true;
    });
    std::optional<bool> backedUp;
    BackupQcts(VT_HWND {}, Home("/app"), [&](bool ok) { backedUp = ok; });
    ASSERT_TRUE(WaitUntil([&] { return backedUp.has_value(); }));
    std::optional<bool> broughtIn;
    CopyQctDirectoryIntoApp(VT_HWND {}, Home("/app"), [&](bool ok) { broughtIn = ok; });
    ASSERT_TRUE(WaitUntil([&] { return broughtIn.has_value(); }));
    // The handler refers to the local list of answers, so it must not outlast the test, and the
    // last part needs a chooser that cannot be shown.
    SetChooseFolderHandler({});

    EXPECT_TRUE(*backedUp);
    EXPECT_TRUE(*broughtIn);
    EXPECT_EQ(ReadFile(Home("/backup/a.vtc")), "inside");
    EXPECT_EQ(ReadFile(Home("/app/b.vtc")), "outside");

    std::optional<bool> unchosen;
    std::vector<std::string> problems;
    {
        ostrel::test::RecordedMessageBoxes recorded(1, [&problems](const ostrel::test::RecordedMessageBox& box) {
            problems.push_back(box.title + ": " + box.text);
        });
        // There is no wait here: the refusal has to arrive before the block ends.
        BackupQcts(VT_HWND {}, Home("/app"), [&](bool ok) { unchosen = ok; });
    }
    EXPECT_EQ(unchosen, false) << "no chooser to show";
    EXPECT_EQ(problems, (std::vector<std::string> { "Problem: Unable to show the GTK+ Choose-Folder dialog" }));
}

} // namespace
