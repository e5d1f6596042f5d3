/*
 * Checks where the program's folders lie and how the builtin folder follows the program version.
 * The getters create the folder they return, so a caller can write into it at once. The
 * BuiltinFolder tests call GetBuiltinPath() to fill the folder, alter the copy or version.txt,
 * call it again and look at what survived.
 */
#include "platform/Folders.h"

#include "platform/FileSystem.h"
#include "platform/Version.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

TEST(Folders, AppDataPathLiesInTheTestHomeAndIsCreated)
{
    const std::string base = GetAppDataPath();
    EXPECT_TRUE(base.starts_with(TestHome() + "/")) << base;
    // Names are joined on with a slash of their own, so the base must not end in one.
    EXPECT_NE(base.back(), '/');
    EXPECT_EQ(base, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString());
    EXPECT_TRUE(IsDirectory(base));

    EXPECT_EQ(GetAppDataPath("syncdata"), base + "/syncdata");
    EXPECT_TRUE(IsDirectory(base + "/syncdata"));
}

TEST(Folders, DocumentsPathIsTheVeltropeFolder)
{
    const std::string documents = GetDocumentsPath();
    EXPECT_TRUE(documents.starts_with(TestHome() + "/")) << documents;
    // The last nine characters include the slash, so a longer folder name with the same ending
    // does not pass.
    EXPECT_EQ(documents.substr(documents.size() - 9), "/Veltrope");
    EXPECT_TRUE(IsDirectory(documents));
    EXPECT_EQ(GetDocumentsPath("exports"), documents + "/exports");
    EXPECT_TRUE(IsDirectory(documents + "/exports"));
}

TEST(Folders, CachePathIsCreated)
{
    const std::string cache = GetCachePath();
    EXPECT_TRUE(cache.starts_with(TestHome() + "/")) << cache;
    EXPECT_EQ(GetCachePath("elev"), cache + "/elev");
    EXPECT_TRUE(IsDirectory(cache + "/elev"));
}

TEST(Folders, TempDirFollowsTheTempVariable)
{
    // The variable belongs to the whole process. It is removed first to reach the fallback below
    // the cache folder, whatever the tests were started with.
    unsetenv("TEMP");
    EXPECT_EQ(GetTempDir(), GetCachePath() + "/temp");
    EXPECT_TRUE(IsDirectory(GetCachePath() + "/temp"));

    // Nothing here creates this folder, so finding it afterwards shows that GetTempDir() did.
    const std::string own = TestHome() + "/own-temp";
    setenv("TEMP", own.c_str(), 1);
    EXPECT_EQ(GetTempDir(), own);
    EXPECT_TRUE(IsDirectory(own));
    unsetenv("TEMP");
}

TEST(Folders, IsBuiltinPathNeedsTheLowerCaseWord)
{
    // The word counts alone as well as inside a longer path, but the case of its letters matters.
    EXPECT_TRUE(IsBuiltinPath("builtin"));
    EXPECT_TRUE(IsBuiltinPath("/data/builtin/WMM_COF.txt"));
    EXPECT_FALSE(IsBuiltinPath("Builtin"));
    EXPECT_FALSE(IsBuiltinPath("/data/maps"));
    EXPECT_FALSE(IsBuiltinPath(""));
}

// Gives the tests the paths inside the builtin folder. They are worked out anew on each call, and
// the fixture itself neither creates nor removes the files.
class BuiltinFolder : public ::testing::Test {
protected:
    std::string Folder() const { return GetAppDataPath() + "/builtin"; }
    std::string VersionFile() const { return Folder() + "/version.txt"; }
    std::string Copy() const { return Folder() + "/sample_table.txt"; }
};

TEST_F(BuiltinFolder, CopiesResourcesAndRecordsTheVersion)
{
    EXPECT_EQ(GetBuiltinDataPath(), Folder());
    EXPECT_EQ(GetBuiltinPath("sample_table", "txt"), Copy());
    EXPECT_EQ(ReadFile(Copy()), "first row\nsecond row\n");
    EXPECT_EQ(ReadFile(VersionFile()), std::string(kProgramVersion) + "\n");
}

TEST_F(BuiltinFolder, KeepsTheFolderWhileTheVersionMatches)
{
    GetBuiltinPath("sample_table", "txt");
    WriteFile(Copy(), "edited by the user");
    WriteFile(Folder() + "/extra.txt", "extra");
    // The version stands after an empty line, ends in a carriage return and is followed by another
    // line. If any of these spoiled the comparison, the folder would be rebuilt and the user's
    // edit lost.
    WriteFile(VersionFile(), std::string("\n").append(kProgramVersion).append("\r\nignored\n"));

    GetBuiltinPath("sample_table", "txt");
    EXPECT_EQ(ReadFile(Copy()), "edited by the user");
    EXPECT_TRUE(FileExists(Folder() + "/extra.txt"));
}

TEST_F(BuiltinFolder, RebuildsTheFolderForAnotherVersion)
{
    // The first entry begins with the current version, as 3.10 begins with 3.1, so comparing only
    // the beginning would miss it. The last one leaves a file without any version.
    const std::string otherVersions[] = { std::string(kProgramVersion) + "0", "1.2", "" };
    for (const std::string& other : otherVersions) {
        // Makes sure that a folder of the current version exists before this round spoils it.
        GetBuiltinPath("sample_table", "txt");
        WriteFile(Copy(), "stale");
        WriteFile(Folder() + "/extra.txt", "extra");
        WriteFile(VersionFile(), other + "\n");

        GetBuiltinPath("sample_table", "txt");
        EXPECT_EQ(ReadFile(Copy()), "first row\nsecond row\n") << "version '" << other << "'";
        // A file the program never put there is gone as well, so the folder is emptied and not
        // just overwritten.
        EXPECT_FALSE(FileExists(Folder() + "/extra.txt")) << "version '" << other << "'";
        EXPECT_EQ(ReadFile(VersionFile()), std::string(kProgramVersion) + "\n");
    }
}

TEST_F(BuiltinFolder, RestoresADeletedCopyAndToleratesAMissingResource)
{
    GetBuiltinPath("sample_table", "txt");
    // The version file still matches, so no rebuild is due; the absent copy alone must cause a new
    // one.
    std::remove(Copy().c_str());
    GetBuiltinPath("sample_table", "txt");
    EXPECT_EQ(ReadFile(Copy()), "first row\nsecond row\n");

    const std::string missing = GetBuiltinPath("no_such_resource", "txt");
    // The path comes back even though there is nothing to copy, so callers have to check that the
    // file exists.
    EXPECT_EQ(missing, Folder() + "/no_such_resource.txt");
    EXPECT_FALSE(FileExists(missing));
}

TEST_F(BuiltinFolder, TheCopyIsWritableByTheUser)
{
    GetBuiltinPath("sample_table", "txt");
    struct stat info { };
    ASSERT_EQ(stat(Copy().c_str(), &info), 0);
    // Without the owner's write bit an ordinary user could not make the edits that are kept while
    // the version matches.
    EXPECT_TRUE(info.st_mode & S_IWUSR);
}

} // namespace
