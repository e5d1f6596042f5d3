// Every save goes through a temporary file renamed over the old one; the
// new file keeps the old file's permissions, and a path that is a symbolic
// link keeps the link and replaces the file it points to. A private file
// is created with its own mode instead.

#include "core/files/AtomicFileWriter.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/TypeFile.h"
#include "core/settings/KeyValueFile.h"
#include "core/text/StringUtils.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// The smallest object that can be saved: one chunk with one string in it.
class Note : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        return chunk.TransferString(text);
    }
    std::string text = "a note";
};

struct Saver {
    const char* name;
    bool (*save)(const std::string& path);
};

// The tests that loop over this table put each way of saving through the same checks, so a new one
// is covered by adding an entry. The functions capture nothing, which lets them convert to the
// plain function pointer in Saver.
const Saver kSavers[] = {
    { "text file", [](const std::string& path) { return WriteTextFile(path, "new text\n"); } },
    { "settings file",
        [](const std::string& path) {
            KeyValueFile store;
            store.SetString("Section:key", "new value");
            return store.Save(path);
        } },
    { "object file", [](const std::string& path) { return Note().SavePath(path, {}, 0); } },
    { "typed file",
        [](const std::string& path) {
            CTypeFileOut out(path);
            std::string text = "typed";
            out.TransferString(text);
            // The result of Close is the saver's result, so a failure in finishing the file is
            // reported as a failed save.
            return out.Close();
        } },
    { "copy",
        [](const std::string& path) {
            // The source lies outside the folders whose entries the link test compares, so it does
            // not count as a file left behind.
            const std::string source = TestHome() + "/copy-source";
            WriteFile(source, "copied bytes");
            return CopyFileBytes(source, path);
        } },
};

// What the saver writes to a fresh path.
std::string Written(const Saver& saver)
{
    const std::string path = TestHome() + "/reference";
    EXPECT_TRUE(saver.save(path));
    const std::string bytes = ReadFile(path);
    // Removed so that the next saver again meets a path with no old contents, permissions or link.
    unlink(path.c_str());
    return bytes;
}

// Follows a link to its file. The mask keeps the set-user, set-group and sticky bits as well as
// the nine access bits, so a stray special bit fails a comparison too.
mode_t Permissions(const std::string& path)
{
    // Zeroed, so that a failed stat yields mode 0 and not an arbitrary value.
    struct stat info { };
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string LinkTarget(const std::string& path)
{
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    // readlink adds no terminating zero, so the returned length bounds the text. A path that is
    // missing or is no link gives an empty string.
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    ListDirectory(folder, names);
    // A folder lists its names in no fixed order, so two listings can be compared only once
    // sorted.
    std::sort(names.begin(), names.end());
    return names;
}

void MakeFolder(const std::string& path)
{
    // A failed ASSERT returns from this helper only; the calling test records the failure and goes
    // on.
    ASSERT_TRUE(CreateDirectoryRecursive(path)) << path;
}

TEST(AtomicFileWriter, TheNewFileKeepsTheOldPermissions)
{
    for (const Saver& saver : kSavers) {
        const std::string expected = Written(saver);
        // Under the common umask of 022 a newly created file gets 0644, which is none of these, so
        // a save that dropped the old mode would show.
        for (const mode_t mode : { 0600, 0640, 0755 }) {
            SCOPED_TRACE(FormatString("%s, mode %o", saver.name, static_cast<unsigned>(mode)));
            const std::string path = TestHome() + "/private";
            WriteFile(path, "old");
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            ASSERT_TRUE(saver.save(path));
            EXPECT_EQ(ReadFile(path), expected);
            EXPECT_EQ(Permissions(path), mode);
            unlink(path.c_str());
        }
    }
}

TEST(AtomicFileWriter, ALinkStaysALinkToTheReplacedFile)
{
    struct Layout {
        const char* name;
        std::string link;
        std::string pointsTo; // as stored in the link
        std::string file; // the file the save must replace
        bool fileExists;
    };
    const std::string home = TestHome() + "/linked";
    // A relative target counts from the folder of its link, not from the working directory. In the
    // third layout c/settings.ini leads to a/shared.ini, which leads to real.ini beside it, so the
    // save has to follow two links to reach a/real.ini.
    const Layout layouts[] = {
        { "beside", home + "/a/settings.ini", "real.ini", home + "/a/real.ini", true },
        { "other folder", home + "/b/settings.ini", "../data/real.ini", home + "/data/real.ini", true },
        { "link to a link", home + "/c/settings.ini", home + "/a/shared.ini", home + "/a/real.ini", true },
        { "dangling", home + "/d/settings.ini", "absent.ini", home + "/d/absent.ini", false },
    };
    for (const Saver& saver : kSavers) {
        const std::string expected = Written(saver);
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(saver.name) + ", " + layout.name);
            // Each saver and layout starts from a new tree, because the save before has changed
            // the files and may have created absent.ini.
            DeleteRecursive(home);
            for (const char* folder : { "/a", "/b", "/c", "/d", "/data" })
                MakeFolder(home + folder);
            WriteFile(home + "/a/real.ini", "old");
            WriteFile(home + "/data/real.ini", "old");
            ASSERT_EQ(chmod((home + "/a/real.ini").c_str(), 0600), 0);
            ASSERT_EQ(chmod((home + "/data/real.ini").c_str(), 0600), 0);
            ASSERT_EQ(symlink("real.ini", (home + "/a/shared.ini").c_str()), 0);
            ASSERT_EQ(symlink(layout.pointsTo.c_str(), layout.link.c_str()), 0);
            // Nothing is added or left beside the link or the file, except
            // the file a dangling link names.
            auto folderOfLink = Entries(GetFolder(layout.link));
            const auto folderOfFile = Entries(GetFolder(layout.file));
            if (!layout.fileExists) {
                // For the dangling link the folder holds settings.ini alone before the save and
                // must hold absent.ini and settings.ini after it, hence the sorting again.
                folderOfLink.push_back(GetFileName(layout.file));
                std::sort(folderOfLink.begin(), folderOfLink.end());
            }

            ASSERT_TRUE(saver.save(layout.link));
            // Compares the text stored in the link, so a relative target rewritten as an absolute
            // one would fail as well.
            EXPECT_EQ(LinkTarget(layout.link), layout.pointsTo) << "the link was replaced";
            EXPECT_EQ(ReadFile(layout.file), expected);
            EXPECT_EQ(ReadFile(layout.link), expected);
            EXPECT_EQ(Entries(GetFolder(layout.link)), folderOfLink);
            if (layout.fileExists) {
                EXPECT_EQ(Permissions(layout.file), 0600u);
                // A temporary file left beside the real file would appear here as an extra name.
                EXPECT_EQ(Entries(GetFolder(layout.file)), folderOfFile);
            }
        }
    }
}

// The mode of the temporary file when it was opened, seen by the step
// observer.
std::string g_watchedTemporary;
mode_t g_modeAtOpening = 0;

// The observer is handed nothing but the step, so the path to look at and the mode found pass
// through the two globals.
void RecordModeAtOpening(AtomicFileWriter::Step step)
{
    if (step == AtomicFileWriter::Step::Opened)
        g_modeAtOpening = Permissions(g_watchedTemporary);
}

// A private file is created with its mode from the first byte on (the
// umask cleared, so nothing but the writer narrows it), whatever stood at
// the path or at its temporary name; a link at the path is replaced, so the
// secret never lands where the link points.
TEST(AtomicFileWriter, APrivateFileIsCreatedWithItsModeWhateverStoodThere)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> prepare;
    };
    const std::string home = TestHome() + "/private-writer";
    const std::string elsewhere = home + "/elsewhere";
    const Case cases[] = {
        { "nothing", [](const std::string&) {} },
        { "an open file", [](const std::string& path) { WriteFile(path, "old"); } },
        { "a stale temporary file", [](const std::string& path) { WriteFile(path + ".tmp", "stale"); } },
        { "a link",
            [&elsewhere](const std::string& path) {
                WriteFile(elsewhere, "not mine");
                ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
            } },
        { "a link as the temporary file",
            [&elsewhere](const std::string& path) {
                WriteFile(elsewhere, "not mine");
                ASSERT_EQ(symlink(elsewhere.c_str(), (path + ".tmp").c_str()), 0);
            } },
    };
    // The umask can be read only by setting it, and it holds for the whole process, so the old
    // value is kept and put back at the end.
    const mode_t umaskBefore = umask(0);
    AtomicFileWriter::SetStepObserver(RecordModeAtOpening);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRecursive(home);
        MakeFolder(home);
        const std::string path = home + "/secret";
        c.prepare(path);
        for (const std::string& old : { path, path + ".tmp", elsewhere }) {
            if (FileExists(old)) {
                // Widens whatever stands there, through a link where there is one, so that a mode
                // taken over from an old file would be 0644 and not the 0600 demanded.
                ASSERT_EQ(chmod(old.c_str(), 0644), 0);
            }
        }
        g_watchedTemporary = path + ".tmp";
        // Reset for each case, so that a mode seen in the case before cannot pass for this one.
        g_modeAtOpening = 0;

        // Giving a mode selects the private behaviour: the old file's permissions are not taken
        // over, and a link at the path is replaced instead of followed.
        AtomicFileWriter writer(path, 0600);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write("secret"));
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(g_modeAtOpening, 0600u) << "created so, not narrowed later";
        EXPECT_EQ(Permissions(path), 0600u);
        EXPECT_EQ(ReadFile(path), "secret");
        EXPECT_TRUE(LinkTarget(path).empty()) << "a file, no link";
        EXPECT_FALSE(FileExists(path + ".tmp"));
        // Only the two link cases create this file; its old text shows that nothing was written
        // through the link.
        if (FileExists(elsewhere)) {
            EXPECT_EQ(ReadFile(elsewhere), "not mine");
        }
    }
    AtomicFileWriter::SetStepObserver(nullptr);
    umask(umaskBefore);
}

} // namespace
