/*
 * Exercises the path, folder-tree, listing and file-position helpers against a real file system. A
 * test builds its files, folders and links under TestHome(), calls the helper, then checks its
 * return value and often what is left on disk. The tests use different names there, so none relies
 * on what another one left behind.
 */
#include "platform/FileSystem.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

using ostrel::test::FileExists;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// Takes its own copy, so the caller's list keeps its order.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PathExists, FollowsLinksToWhatTheyName)
{
    const std::string file = TestHome() + "/present.txt";
    WriteFile(file, "x");
    // The target is relative to the link's own folder, where nothing has that name. The link
    // itself exists but leads nowhere, so a check that did not follow links would wrongly report
    // it as present.
    ASSERT_EQ(symlink("nowhere", (TestHome() + "/dangling").c_str()), 0);
    EXPECT_TRUE(PathExists(file));
    EXPECT_TRUE(PathExists(TestHome()));
    EXPECT_FALSE(PathExists(TestHome() + "/dangling"));
    EXPECT_FALSE(PathExists(TestHome() + "/missing"));
    EXPECT_FALSE(IsDirectory(file));
}

TEST(CreateDirectoryRecursive, CreatesMissingParents)
{
    const std::string path = TestHome() + "/a/b/c";
    EXPECT_TRUE(CreateDirectoryRecursive(path));
    EXPECT_TRUE(IsDirectory(path));
    EXPECT_TRUE(CreateDirectoryRecursive(path)) << "an existing folder counts as created";
    // The closing slash leaves an empty last part, which must not make the call fail.
    EXPECT_TRUE(CreateDirectoryRecursive(TestHome() + "/x/y/"));
    EXPECT_TRUE(IsDirectory(TestHome() + "/x/y"));
}

TEST(CreateDirectoryRecursive, EmptyAndDotCountAsCreated)
{
    // Neither path asks for a new folder: the first has no parts and the second is the current
    // folder.
    EXPECT_TRUE(CreateDirectoryRecursive(""));
    EXPECT_TRUE(CreateDirectoryRecursive("."));
}

TEST(CreateDirectoryRecursive, FailsOnAFileInTheWay)
{
    WriteFile(TestHome() + "/file", "x");
    // Existing is not enough to count as created. A plain file fails both as the last part of the
    // path and as a parent.
    EXPECT_FALSE(CreateDirectoryRecursive(TestHome() + "/file"));
    EXPECT_FALSE(CreateDirectoryRecursive(TestHome() + "/file/sub"));
}

TEST(DeleteRecursive, DeletesAWholeTree)
{
    const std::string root = TestHome() + "/tree";
    ASSERT_TRUE(CreateDirectoryRecursive(root + "/sub/deeper"));
    WriteFile(root + "/top.txt", "1");
    WriteFile(root + "/.hidden", "2");
    WriteFile(root + "/sub/deeper/leaf.txt", "3");
    chmod((root + "/sub/deeper/leaf.txt").c_str(), 0444);
    // Removing an entry needs write permission on its folder, not on the file. For an ordinary
    // user this mode is therefore the real obstacle: the delete has to make the folder writable
    // before it can remove leaf.txt.
    chmod((root + "/sub/deeper").c_str(), 0555);

    EXPECT_TRUE(DeleteRecursive(root));
    EXPECT_FALSE(FileExists(root));
}

TEST(DeleteRecursive, DeletesAFileAndAcceptsAMissingPath)
{
    const std::string file = TestHome() + "/single.txt";
    WriteFile(file, "x");
    EXPECT_TRUE(DeleteRecursive(file));
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(DeleteRecursive(TestHome() + "/never-there"));
    EXPECT_TRUE(DeleteRecursive(file + "/below-a-file"));
}

TEST(DeleteRecursive, RemovesLinksWithoutFollowingThem)
{
    const std::string outside = TestHome() + "/outside";
    ASSERT_TRUE(CreateDirectoryRecursive(outside));
    WriteFile(outside + "/keep.txt", "keep");
    const std::string root = TestHome() + "/with-link";
    ASSERT_TRUE(CreateDirectoryRecursive(root));
    ASSERT_EQ(symlink(outside.c_str(), (root + "/link").c_str()), 0);

    EXPECT_TRUE(DeleteRecursive(root));
    EXPECT_FALSE(FileExists(root));
    // Only the link may go. A walk that followed it would enter the outside folder and delete this
    // file too.
    EXPECT_TRUE(FileExists(outside + "/keep.txt"));
}

TEST(GetDirectorySize, SumsTheWholeTree)
{
    const std::string root = TestHome() + "/sized";
    ASSERT_TRUE(CreateDirectoryRecursive(root + "/sub"));
    WriteFile(root + "/a", std::string(100, 'a'));
    WriteFile(root + "/sub/b", std::string(23, 'b'));
    WriteFile(root + "/.skipped", std::string(1000, 'c'));
    ASSERT_EQ(symlink((root + "/a").c_str(), (root + "/link").c_str()), 0);

    // 100 bytes from a plus 23 from sub/b. Counting the hidden file would give 1123, following the
    // link to a would give 223.
    EXPECT_EQ(GetDirectorySize(root), 123u);
    EXPECT_EQ(GetDirectorySize(root + "/a"), 100u);
    // A missing path gives the same 0 as an empty one, so the size cannot tell whether something
    // exists.
    EXPECT_EQ(GetDirectorySize(root + "/missing"), 0u);
}

TEST(ListDirectory, ListsEntriesButHiddenOnes)
{
    const std::string root = TestHome() + "/listed";
    ASSERT_TRUE(CreateDirectoryRecursive(root + "/folder"));
    ASSERT_TRUE(CreateDirectoryRecursive(root + "/.hidden-folder"));
    WriteFile(root + "/file.txt", "");
    WriteFile(root + "/.hidden", "");

    // Results are appended: the entry already in the list has to survive the call.
    std::vector<std::string> names { "earlier" };
    EXPECT_TRUE(ListDirectory(root, names));
    // The system returns folder entries in no fixed order, hence the sorting. The list of
    // subfolders below has one entry and needs none.
    EXPECT_EQ(Sorted(names), (std::vector<std::string> { "earlier", "file.txt", "folder" }));

    std::vector<std::string> folders;
    EXPECT_TRUE(ListSubdirectories(root, folders));
    EXPECT_EQ(folders, (std::vector<std::string> { "folder" }));

    EXPECT_FALSE(ListDirectory(root + "/missing", names));
    EXPECT_FALSE(ListSubdirectories(root + "/file.txt", folders));
}

TEST(SetFilePosition, MovesPastFourGigabytes)
{
    const std::string path = TestHome() + "/sparse.bin";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // This is 4294967301. Cut to 32 bits it would become 5, so a narrow offset anywhere on the way
    // shows up in the returned position.
    const std::int64_t offset = (std::int64_t { 1 } << 32) + 5;
    EXPECT_EQ(SetFilePosition(fd, offset), offset);
    // Moving past the end does not lengthen the file; this one byte does, leaving a hole before
    // it.
    ASSERT_EQ(write(fd, "x", 1), 1);
    EXPECT_EQ(SetFilePosition(fd, 0), 0);
    // A negative offset and, further down, an invalid descriptor both give -1 instead of a
    // position.
    EXPECT_EQ(SetFilePosition(fd, -1), -1);
    close(fd);
    EXPECT_EQ(SetFilePosition(-1, 10), -1);
}

} // namespace
