/*
 * Checks how paths and URLs are cut into parts, how names are reduced to permitted characters and
 * how temporary names are made. Most tests walk a table of inputs with the results expected, and a
 * trace or message names the entry that failed. The helpers work on text alone, apart from the
 * temporary names, which depend on the TEMP environment variable. One test changes that variable
 * for the whole process and puts it back before it checks anything.
 */
#include "core/files/PathUtils.h"

#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// One path with the parts expected of it. Title and extension are the two sides of the last dot in
// the name, so "North: Coast.v2.vtc" gives "North: Coast.v2" and "vtc".
struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* title;
    const char* extension;
};

TEST(PathUtils, SplitsPathsAtSlashesAndBackslashesOnly)
{
    // A path without a separator has the folder ".", while "/file" has an empty one, the text
    // before its slash. A colon separates nothing, and a dot in a folder name starts no extension.
    const PathCase cases[] = {
        { "/home/sea/maps/chart.vtc", "/home/sea/maps", "chart.vtc", "chart", "vtc" },
        { "file.txt", ".", "file.txt", "file", "txt" },
        { "C:file.txt", ".", "C:file.txt", "C:file", "txt" },
        { "maps/North: Coast.v2.vtc", "maps", "North: Coast.v2.vtc", "North: Coast.v2", "vtc" },
        { "C:\\Charts\\bay.png", "C:\\Charts", "bay.png", "bay", "png" },
        { "/my.maps/chart", "/my.maps", "chart", "chart", "" },
        { "/file", "", "file", "file", "" },
        { "folder/", "folder", "", "", "" },
        { ".hidden", ".", ".hidden", "", "hidden" },
        { "", ".", "", "", "" },
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFolder(c.path), c.folder);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetExtension(c.path), c.extension);
    }
}

TEST(PathUtils, HasExtensionNeedsADotAndANameBeforeIt)
{
    EXPECT_TRUE(HasExtension("chart.VTC", "vtc"));
    EXPECT_TRUE(HasExtension("a.vtc", "vtc"));
    EXPECT_FALSE(HasExtension(".vtc", "vtc"));
    EXPECT_FALSE(HasExtension("chartvtc", "vtc"));
    // The name ends in the right letters, but the dot must stand directly before them.
    EXPECT_FALSE(HasExtension("chart.xvtc", "vtc"));
    EXPECT_FALSE(HasExtension("vtc", "vtc"));
}

TEST(PathUtils, ReplaceFileExtensionOnlyTouchesTheFileName)
{
    EXPECT_EQ(ReplaceFileExtension("/maps/chart.vtc", ".png"), "/maps/chart.png");
    // With no extension in the file name the new one is appended; the dot in the folder name must
    // not be taken for the start of one.
    EXPECT_EQ(ReplaceFileExtension("/my.maps/chart", ".png"), "/my.maps/chart.png");
    EXPECT_EQ(ReplaceFileExtension("chart.tar.gz", ".zip"), "chart.tar.zip");
    EXPECT_EQ(ReplaceFileExtension("notes", ""), "notes");
}

TEST(PathUtils, SafeFileNameKeepsOnlySafeCharacters)
{
    // Unwanted characters go first and leading dots after them: ". .hidden" becomes "..hidden" and
    // then "hidden". The result stops at 25 characters, so the 40 letters end at 'y'.
    const std::pair<const char*, const char*> cases[] = {
        { "My Map: North/1 (v2).vtc", "MyMapNorth1v2.vtc" },
        { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "abcdefghijklmnopqrstuvwxy" },
        { "..", "" },
        { ".", "" },
        { "../../etc/passwd", "etcpasswd" },
        { "..\\..\\x", "x" },
        { ". .hidden", "hidden" },
        { "a.b_c-d+e", "a.b_c-d+e" },
        { "caf\xc3\xa9", "caf" },
        { "", "" },
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(SafeFileName(name), safe) << name;
}

// What a save chooser suggests for a name the user gave: the same
// characters, the words still apart.
TEST(PathUtils, SuggestedFileNamesKeepOneBlankBetweenTheWords)
{
    // Blanks count towards the same limit of 25: 10 + 1 + 11 + 1 leaves room for just "vw" of the
    // last word.
    const std::pair<const char*, const char*> cases[] = {
        { "Close Test", "Close Test" },
        { "My Map: North/1 (v2).vtc", "My Map North1 v2.vtc" },
        { "  Trips   2023!  ", "Trips 2023" },
        { ". .hidden", "hidden" },
        { "abcdefghij klmnopqrstu vwxyzABCDE", "abcdefghij klmnopqrstu vw" },
        { "?!", "" },
    };
    for (const auto& [name, suggested] : cases)
        EXPECT_EQ(SuggestedFileName(name), suggested) << name;
}

TEST(PathUtils, TempFileNamesAreInTheTempFolderAndDistinct)
{
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        const std::string name = MakeTempFileName("gpx");
        EXPECT_EQ(GetFolder(name), GetTempDir());
        EXPECT_TRUE(GetFileName(name).starts_with("tmp"));
        EXPECT_EQ(GetExtension(name), "gpx");
        // The set drops repeats, so its size falls below 20 if two calls return the same name.
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(PathUtils, TempFileNamesKeepALongTempFolderWhole)
{
    const char* previous = std::getenv("TEMP");
    // Copied because setenv may invalidate the pointer from getenv. The pointer itself is still
    // tested later, to tell an unset variable from an empty one.
    const std::string saved = previous ? previous : "";
    std::string folder = ostrel::test::TestHome();
    // Each round adds 201 characters, a slash and 200 letters, so that no single folder name is
    // overlong while the whole path reaches at least 1200.
    while (folder.size() < 1200)
        folder += "/" + std::string(200, 'd');
    setenv("TEMP", folder.c_str(), 1);
    const std::string name = MakeTempFileName("gpx");
    // Put back before the checks, so that later tests in this process find the variable as it was,
    // unset included.
    if (previous)
        setenv("TEMP", saved.c_str(), 1);
    else
        unsetenv("TEMP");
    EXPECT_EQ(GetFolder(name), folder);
    EXPECT_TRUE(GetFileName(name).starts_with("tmp"));
    EXPECT_EQ(GetExtension(name), "gpx");
}

TEST(PathUtils, SplitUrl)
{
    struct UrlCase {
        const char* url;
        const char* scheme;
        const char* host;
        const char* path;
        const char* query;
    };
    const UrlCase cases[] = {
        { "HTTPS://maps.example.org/store/list?page=2&x=1", "https", "maps.example.org", "/store/list", "page=2&x=1" },
        { "http://host/", "http", "host", "/", "" },
        { "/relative/path?a", "", "", "/relative/path", "a" },
        { "http://hostonly", "http", "", "http://hostonly", "" },
        { "", "", "", "", "" },
        // The query ends the path before the host is sought, so slashes in
        // it belong to the query.
        { "veltrope://open?https://h/x.gpx", "veltrope", "", "veltrope://open", "https://h/x.gpx" },
        { "veltrope://app/fetch?url=http://h:8/a/b.vtc", "veltrope", "app", "/fetch", "url=http://h:8/a/b.vtc" },
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        // Started with a value that no case expects, so that an output the function leaves unset
        // is noticed even where an empty one is wanted.
        std::string scheme = "x", host = "x", path = "x", query = "x";
        SplitUrlWithQuery(c.url, scheme, host, path, query);
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(query, c.query);
    }
    std::string scheme, host, path;
    SplitUrl("http://h/a?b", scheme, host, path);
    // The form without a query output leaves the query attached to the path.
    EXPECT_EQ(path, "/a?b");
}

} // namespace
