/*
 * Checks the file helpers against the real file system: sizes, times, identity, listing, free
 * space, copying, moving, whole-file reads and writes, and private folders. The tests build small
 * trees, call a helper and then look at what is on disk, after failures as well as successes.
 * Copies and moves are also checked for temporary files left behind and for a source or target
 * damaged by a failed call. Tests that need a 5 GiB sparse file, /dev/full or a second volume skip
 * themselves where there is none.
 */
#include "core/files/FileUtils.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

void SetModificationTime(const std::string& path, time_t seconds)
{
    // The first entry is the access time and the second the modification time. The microseconds
    // are 0, so the tests can compare whole seconds exactly.
    const timeval times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

TEST(FileUtils, SizesAndKinds)
{
    const std::string file = TestHome() + "/size.bin";
    WriteFile(file, std::string(1234, 'x'));
    EXPECT_EQ(GetFileSize(file), 1234u);
    // A missing file has size 0 just like an empty one, so the size alone does not tell whether a
    // file exists.
    EXPECT_EQ(GetFileSize(TestHome() + "/missing"), 0u);
    EXPECT_TRUE(IsDirectory(TestHome()));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_FALSE(IsDirectory(TestHome() + "/missing"));
}

TEST(FileUtils, LargeFileSizesAre64Bit)
{
    const std::string file = TestHome() + "/sparse.bin";
    WriteFile(file, "");
    // Cut to 32 bits, this size would read as 1 GiB, since 5 GiB less 4 GiB leaves 1; a smaller
    // file would not reveal such a cut.
    constexpr off_t kSize = 5LL * 1024 * 1024 * 1024;
    // Lengthens the file without writing data, so it takes hardly any room where sparse files are
    // supported.
    if (truncate(file.c_str(), kSize) != 0)
        GTEST_SKIP() << "the file system holds no 5 GiB sparse file";
    EXPECT_EQ(GetFileSize(file), static_cast<std::uint64_t>(kSize));
}

TEST(FileUtils, ModificationTimesAndAges)
{
    const std::string older = TestHome() + "/older.txt";
    const std::string newer = TestHome() + "/newer.txt";
    WriteFile(older, "a");
    WriteFile(newer, "b");
    // Written one after the other, the two files could carry nearly the same time, so both times
    // are set explicitly.
    SetModificationTime(older, 1'000'000'000);
    SetModificationTime(newer, 1'500'000'000);

    double modified = 0;
    double created = 0;
    ASSERT_TRUE(GetFileModificationTime(older, modified));
    EXPECT_EQ(modified, 1'000'000'000);
    ASSERT_TRUE(GetFileTimes(newer, modified, created));
    EXPECT_EQ(modified, 1'500'000'000);
    // utimes cannot set a chosen creation time, so the test asks only that one was reported.
    EXPECT_GT(created, 0);
    EXPECT_FALSE(GetFileTimes(TestHome() + "/missing", modified, created));

    EXPECT_TRUE(IsFileOlder(older, newer));
    EXPECT_FALSE(IsFileOlder(newer, older));
    // A missing file on either side gives false, so false does not prove that the first file is
    // the newer one.
    EXPECT_FALSE(IsFileOlder(older, TestHome() + "/missing"));
    EXPECT_FALSE(IsFileOlder(TestHome() + "/missing", newer));

    WriteFile(TestHome() + "/fresh.txt", "c");
    EXPECT_TRUE(IsFileYoungerThan(TestHome() + "/fresh.txt", 60));
    EXPECT_FALSE(IsFileYoungerThan(older, 60));
    // The limit of 1e12 seconds exceeds any age counted from 1970, so a missing file treated as
    // having time 0 would wrongly pass as young.
    EXPECT_FALSE(IsFileYoungerThan(TestHome() + "/missing", 1e12));
}

TEST(FileUtils, NewestModificationTimeLooksAtFoldersOnly)
{
    const std::string root = TestHome() + "/tree";
    ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root + "/a").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root + "/a/deep").c_str(), 0777), 0);
    WriteFile(root + "/a/deep/file.txt", "x");
    // A link back to the root: a walk that followed it would enter the same tree again and again.
    ASSERT_EQ(symlink(root.c_str(), (root + "/a/loop").c_str()), 0);
    // The times are set once everything exists, because creating an entry changes the time of its
    // folder. The file has the latest time of all, 1,900,000,000, and must be ignored in favour of
    // the deep folder's 1,200,000,000.
    SetModificationTime(root + "/a/deep/file.txt", 1'900'000'000);
    SetModificationTime(root + "/a/deep", 1'200'000'000);
    SetModificationTime(root + "/a", 1'100'000'000);
    SetModificationTime(root, 1'000'000'000);

    double newest = -1;
    ASSERT_TRUE(GetNewestModificationTime(root, newest));
    EXPECT_EQ(newest, 1'200'000'000);
    EXPECT_FALSE(GetNewestModificationTime(TestHome() + "/missing", newest));
    // A failed call resets the result to 0 and does not leave the value of the call before.
    EXPECT_EQ(newest, 0);
}

TEST(FileUtils, FreeDiskSpace)
{
    // The file need not exist: the answer is for the volume of the folder it would go into.
    const std::int64_t free = GetFreeDiskSpace(TestHome() + "/not-yet-there.bin");
    EXPECT_TRUE(IsFreeDiskSpaceKnown(free));
    EXPECT_GT(free, 0);
    // Tests running beside this one write files, so the two readings may differ a little.
    constexpr std::int64_t kParallelWriteSlack = std::int64_t { 1 } << 30;
    EXPECT_NEAR(static_cast<double>(GetFreeDiskSpace(TestHome())), static_cast<double>(free),
        static_cast<double>(kParallelWriteSlack));
    // Here the folder is missing too, so there is no volume to ask.
    EXPECT_EQ(GetFreeDiskSpace("/no/such/folder/file"), kFreeDiskSpaceUnknown);
}

TEST(FileUtils, FileIdentityFollowsTheFileNotTheName)
{
    const std::string file = TestHome() + "/identity.txt";
    const std::string link = TestHome() + "/identity-link.txt";
    WriteFile(file, "x");
    // A hard link gives one file two names. The leading colons are needed because the local string
    // called link hides the function.
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    EXPECT_EQ(GetFileIdentity(file), GetFileIdentity(link));
    WriteFile(TestHome() + "/other.txt", "y");
    EXPECT_NE(GetFileIdentity(file), GetFileIdentity(TestHome() + "/other.txt"));

    // A missing file gets the hash of its path: h = rotl4(h + c).
    EXPECT_EQ(GetFileIdentity("ab"), ((std::uint64_t { 'a' } << 4) + 'b') << 4);
    // The byte counts as the signed value -1, which is all ones in 64 bits, and rotating all ones
    // changes nothing. Read as unsigned 255 it would give 0xFF0.
    EXPECT_EQ(GetFileIdentity("\xff"), std::uint64_t { 0xFFFFFFFFFFFFFFFF } << 4 | 0xF);
}

TEST(FileUtils, ListFilesByPattern)
{
    const std::string folder = TestHome() + "/list";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    for (const char* name : { "a.vtc", "B.VTC", "c.png", ".hidden.vtc" })
        WriteFile(folder + "/" + name, "x");
    std::vector<std::string> names;
    ASSERT_TRUE(ListFiles(folder, "*.vtc", names));
    std::sort(names.begin(), names.end());
    // The pattern ignores case, so B.VTC matches, while the hidden file is left out although its
    // ending fits. Capitals sort before small letters.
    EXPECT_EQ(names, (std::vector<std::string> { "B.VTC", "a.vtc" }));
    EXPECT_FALSE(ListFiles(TestHome() + "/missing", "*", names));
}

TEST(FileUtils, WritableChecks)
{
    EXPECT_TRUE(IsFileWritable(TestHome() + "/new.txt"));
    // The check creates a file that was not there and leaves it behind, so asking is not free of
    // effects.
    EXPECT_TRUE(FileExists(TestHome() + "/new.txt"));
    EXPECT_FALSE(IsFileWritable(TestHome() + "/missing/new.txt"));
}

TEST(FileUtils, CopyReplacesTheTargetWhole)
{
    const std::string from = TestHome() + "/from.bin";
    const std::string to = TestHome() + "/to.bin";
    // The size is no multiple of a usual block size, so the last block is a partial one, and the
    // fill below runs through all 256 byte values, zero included.
    std::string contents(300'000, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7);
    WriteFile(from, contents);
    WriteFile(to, "old");
    ASSERT_TRUE(CopyFileBytes(from, to));
    EXPECT_EQ(ReadFile(to), contents);
    EXPECT_EQ(ReadFile(from), contents);
    EXPECT_FALSE(FileExists(to + ".tmp"));

    // An empty source ends at the first read, yet the copy must still create the target and report
    // success.
    WriteFile(TestHome() + "/empty", "");
    ASSERT_TRUE(CopyFileBytes(TestHome() + "/empty", TestHome() + "/empty-copy"));
    EXPECT_EQ(ReadFile(TestHome() + "/empty-copy"), "");
}

TEST(FileUtils, FailedCopiesLeaveTheTargetAlone)
{
    const std::string to = TestHome() + "/kept.bin";
    WriteFile(to, "kept");
    EXPECT_FALSE(CopyFileBytes(TestHome() + "/missing", to));
    // A folder opens for reading but every read fails.
    EXPECT_FALSE(CopyFileBytes(TestHome(), to));
    EXPECT_EQ(ReadFile(to), "kept");
    EXPECT_FALSE(FileExists(to + ".tmp"));
}

TEST(FileUtils, CopyReportsAFullDisk)
{
    if (!FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string from = TestHome() + "/big.bin";
    WriteFile(from, std::string(200'000, 'x'));
    // Writing into /dev/full fails at the first flush; the copy must say so.
    const std::string folder = TestHome() + "/full";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // The copy writes to the target's name plus .tmp, so a link planted there sends its output to
    // /dev/full.
    ASSERT_EQ(symlink("/dev/full", (folder + "/out.bin.tmp").c_str()), 0);
    EXPECT_FALSE(CopyFileBytes(from, folder + "/out.bin"));
    EXPECT_FALSE(FileExists(folder + "/out.bin"));
}

TEST(FileUtils, MoveRenamesAndAFailedMoveKeepsTheSource)
{
    const std::string from = TestHome() + "/move-from.txt";
    const std::string to = TestHome() + "/move-to.txt";
    WriteFile(from, "payload");
    ASSERT_TRUE(MoveFileOrCopy(from, to));
    EXPECT_FALSE(FileExists(from));
    EXPECT_EQ(ReadFile(to), "payload");

    WriteFile(from, "again");
    // Neither a rename nor a copy can reach a missing folder; the source may go only once its
    // contents have arrived.
    EXPECT_FALSE(MoveFileOrCopy(from, TestHome() + "/missing/folder/to.txt"));
    EXPECT_EQ(ReadFile(from), "again");

    // A finished download "<X>.tmp" moved onto X, where X cannot be replaced:
    // the copy that follows the failed rename must not write over its source.
    const std::string folder = TestHome() + "/downloads";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    const std::string emptyFolder = folder + "/chart.vtc";
    const std::string fullFolder = folder + "/chart2.vtc";
    // An empty folder is tried beside a full one because it is easily deleted by a plain remove,
    // whereas a full one resists.
    ASSERT_EQ(mkdir(emptyFolder.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(fullFolder.c_str(), 0777), 0);
    WriteFile(fullFolder + "/inside", "inside");
    for (const std::string& target : { emptyFolder, fullFolder }) {
        SCOPED_TRACE(target);
        // This is also the temporary name a copy to the target would normally use, and opening it
        // for writing would empty the download.
        const std::string download = target + ".tmp";
        WriteFile(download, "downloaded chart");
        EXPECT_FALSE(MoveFileOrCopy(download, target));
        EXPECT_EQ(ReadFile(download), "downloaded chart");
        EXPECT_TRUE(IsDirectory(target));
        // Removed so that the listing after the loop shows only what the moves themselves left.
        std::remove(download.c_str());
    }
    std::vector<std::string> left;
    ASSERT_TRUE(ListDirectory(folder, left));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "chart.vtc", "chart2.vtc" })) << "temporary files were left";
}

TEST(FileUtils, CopyingTheTemporaryNameOntoItsTargetKeepsTheSource)
{
    const std::string to = TestHome() + "/map.vtc";
    const std::string from = to + ".tmp";
    WriteFile(to, "old");
    WriteFile(from, "new map");
    ASSERT_TRUE(CopyFileBytes(from, to));
    EXPECT_EQ(ReadFile(to), "new map");
    EXPECT_EQ(ReadFile(from), "new map");

    // The same file under a second name (a hard link) is the source too.
    const std::string linked = TestHome() + "/linked.vtc";
    // The temporary name for linked.vtc is now a second name of the source. The two paths differ
    // as text, so only comparing the files themselves can tell that writing there would destroy
    // the source.
    ASSERT_EQ(link(from.c_str(), (linked + ".tmp").c_str()), 0);
    ASSERT_TRUE(CopyFileBytes(from, linked));
    EXPECT_EQ(ReadFile(linked), "new map");
    EXPECT_EQ(ReadFile(from), "new map");
}

TEST(FileUtils, MoveAcrossVolumesCopiesThenDeletes)
{
    const std::string shm = "/dev/shm";
    if (!IsDirectory(shm) || access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second volume to move to";
    // A rename cannot cross from one file system to another, so the move has to fall back on
    // copying and then deleting the source.
    const std::string from = TestHome() + "/cross.txt";
    // The folder is shared by the whole machine, so the process number keeps test runs at the same
    // time apart.
    const std::string to = shm + "/ostrel-move-" + std::to_string(getpid()) + ".txt";
    WriteFile(from, "across");
    ASSERT_TRUE(MoveFileOrCopy(from, to));
    EXPECT_FALSE(FileExists(from));
    EXPECT_EQ(ReadFile(to), "across");
    // Outside the test home, so the test has to remove it itself.
    unlink(to.c_str());
}

TEST(FileUtils, ReadFileBytes)
{
    const std::string file = TestHome() + "/bytes.bin";
    // The length is given because a string built from the literal alone would stop at the zero
    // byte and hold only the first letter.
    WriteFile(file, std::string("a\0b", 3));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t> { 'a', 0, 'b' }));
    EXPECT_FALSE(ReadFileBytes(TestHome() + "/missing", bytes));
    EXPECT_FALSE(ReadFileBytes(TestHome(), bytes));

    const std::string huge = TestHome() + "/huge.bin";
    WriteFile(huge, "");
    // One byte over the limit is enough to be refused, and the file is sparse, so the test need
    // not write that much.
    ASSERT_EQ(truncate(huge.c_str(), kMaxReadFileBytes + 1), 0);
    EXPECT_FALSE(ReadFileBytes(huge, bytes));
}

TEST(FileUtils, WriteTextFileCreatesFoldersAndReplacesTheFile)
{
    const std::string file = TestHome() + "/new/sub/folder/text.txt";
    ASSERT_TRUE(WriteTextFile(file, "line 1\nline 2\n"));
    EXPECT_EQ(ReadFile(file), "line 1\nline 2\n");
    // The new text is shorter than the old, so writing over the old bytes without replacing the
    // file would leave a tail.
    ASSERT_TRUE(WriteTextFile(file, "short"));
    EXPECT_EQ(ReadFile(file), "short");
    EXPECT_FALSE(FileExists(file + ".tmp"));

    // A plain file stands where a folder would be needed, so the missing folders cannot be created
    // and the write must fail.
    WriteFile(TestHome() + "/plain", "x");
    EXPECT_FALSE(WriteTextFile(TestHome() + "/plain/below.txt", "y"));
}

// A private folder is made 0700 or narrowed to it; anything else standing
// at the path (a file, a link to a folder) is refused and left as it was.
TEST(FileUtils, PrivateFoldersAreTheUsersAloneAndNeverALink)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> prepare;
        bool made;
    };
    const std::string home = TestHome() + "/private-folders";
    const std::string other = home + "/other";
    const Case cases[] = {
        { "nothing", [](const std::string&) {}, true },
        { "an open folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }, true },
        { "a file", [](const std::string& path) { WriteFile(path, "x"); }, false },
        { "a link to a folder",
            [&other](const std::string& path) { ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRecursive(home);
        ASSERT_TRUE(CreateDirectoryRecursive(other));
        // Set explicitly because the umask narrows the mode of a new folder, and the last check
        // needs exactly 0755.
        ASSERT_EQ(chmod(other.c_str(), 0755), 0);
        const std::string path = home + "/private";
        c.prepare(path);
        EXPECT_EQ(CreatePrivateFolder(path), c.made);
        struct stat info { };
        // lstat looks at the entry itself; stat would follow the link and report on the folder
        // behind it. It also shows that a refused entry was not deleted.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        if (c.made) {
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
        ASSERT_EQ(stat(other.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u) << "a folder behind a link stays as it was";
    }
}

} // namespace
