// A save abandoned halfway (an exception, an early return, a failed write)
// leaves the old file byte for byte and no temporary file: only an
// explicit, successful Close replaces the file.

#include "core/serialization/SerializableChunk.h"
#include "core/serialization/TypeFile.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using ostrel::test::FileExists;
using ostrel::test::FileSizeLimit;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

constexpr int kNames = 1000;
// With 500 names of at least 1500 bytes behind it, an interrupted save has produced about 750 KB,
// so the interruption comes well after the first data has reached the file.
constexpr int kHalfway = 500;
// Long enough names that the object stream hands data to the file before
// the end of the save.
constexpr std::size_t kNameBytes = 1500;
// Far less than the 1.5 MB of a full save: at about 1500 bytes a name, the room ends after some 43
// names.
constexpr std::uint64_t kDiskRoomBytes = 64 * 1024;

enum class Halfway { Throw, Return, DiskFull };

std::vector<std::string> Names(char fill)
{
    // The number in front makes the names differ from one another, so a load that mixes up their
    // order is noticed; the fill letter tells the old list from the new one.
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back(std::to_string(i) + std::string(kNameBytes, fill));
    return names;
}

// True when the save must return at once.
bool ReachHalfway(Halfway halfway)
{
    if (halfway == Halfway::Throw)
        throw std::runtime_error("interrupted");
    // DiskFull gives false here, because that failure has to come from the file and not from the
    // saving code.
    return halfway == Halfway::Return;
}

class NameList : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        std::uint32_t count = static_cast<std::uint32_t>(names.size());
        // The count is checked before the resize, so a damaged file cannot ask for a huge list. On
        // writing, the resize changes nothing.
        if (!chunk.Transfer(count) || count > kNames)
            return false;
        names.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Interrupts writing alone, so the same class can load a file undisturbed.
            if (stream.IsWriting() && static_cast<int>(i) == kHalfway && interruption && ReachHalfway(*interruption))
                return false;
            if (!chunk.TransferString(names[i]))
                return false;
        }
        return true;
    }

    std::vector<std::string> names;
    std::optional<Halfway> interruption;
};

// The three ways of saving, each interrupted halfway when asked.
bool SaveObjectFile(const std::string& path, const std::vector<std::string>& names, std::optional<Halfway> halfway)
{
    NameList list;
    list.names = names;
    list.interruption = halfway;
    return list.SavePath(path, {}, 0);
}

bool WriteObjectStream(const std::string& path, const std::vector<std::string>& names, std::optional<Halfway> halfway)
{
    // An early return or an exception destroys the stream without a Close, which is the case under
    // test: the destructor must drop what was written.
    CSerializable::IOStream stream;
    if (!stream.OpenWrite(path))
        return false;
    {
        // Has the same layout as NameList, a count and then the names in one chunk, so
        // LoadObjectFile can read the result. The inner block ends the chunk before the stream is
        // closed.
        CSerializable::Chunk chunk(stream);
        std::uint32_t count = kNames;
        chunk.Transfer(count);
        for (int i = 0; i < kNames; ++i) {
            if (i == kHalfway && halfway && ReachHalfway(*halfway))
                return false;
            // The transfer calls work in both directions and take a string they could change, so
            // the constant list is copied name by name.
            std::string name = names[static_cast<std::size_t>(i)];
            chunk.TransferString(name);
        }
    }
    // The transfers above are not checked, so a failed write has to show in the result of Close.
    return stream.Close();
}

bool WriteTypedFile(const std::string& path, const std::vector<std::string>& names, std::optional<Halfway> halfway)
{
    CTypeFileOut out(path);
    std::int32_t count = kNames;
    out.Transfer(count);
    for (int i = 0; i < kNames; ++i) {
        if (i == kHalfway && halfway && ReachHalfway(*halfway))
            return false;
        std::string name = names[static_cast<std::size_t>(i)];
        out.TransferString(name);
    }
    // As with the object stream, a write that failed earlier is reported here.
    return out.Close();
}

std::vector<std::string> LoadObjectFile(const std::string& path)
{
    NameList list;
    return list.LoadPath(path, {}, 0) ? list.names : std::vector<std::string> {};
}

std::vector<std::string> LoadTypedFile(const std::string& path)
{
    CTypeFileIn in(path);
    std::int32_t count = 0;
    // A count other than the full one gives an empty list, which Version reports as "nothing".
    if (!in.Transfer(count) || count != kNames)
        return {};
    std::vector<std::string> names(kNames);
    for (std::string& name : names) {
        if (!in.TransferString(name))
            return {};
    }
    return names;
}

// Which version a load gave, as short text for the failure messages.
std::string Version(const std::vector<std::string>& names)
{
    // Compares whole lists, so a file that holds some old and some new names is reported as
    // "something else".
    if (names == Names('o'))
        return "old";
    if (names == Names('n'))
        return "new";
    return names.empty() ? "nothing" : "something else";
}

using Saver = bool (*)(const std::string&, const std::vector<std::string>&, std::optional<Halfway>);
using Loader = std::vector<std::string> (*)(const std::string&);

struct SaveKind {
    const char* name;
    Saver save;
    Loader load;
};

const SaveKind kKinds[] = {
    { "object file", SaveObjectFile, LoadObjectFile },
    { "object stream", WriteObjectStream, LoadObjectFile },
    { "typed file", WriteTypedFile, LoadTypedFile },
};

TEST(AbandonedSave, LeavesTheOldFileByteForByte)
{
    const std::vector<std::string> oldNames = Names('o');
    const std::vector<std::string> newNames = Names('n');
    const std::pair<Halfway, const char*> interruptions[] = {
        { Halfway::Throw, "exception" },
        { Halfway::Return, "early return" },
        { Halfway::DiskFull, "failed write" },
    };
    for (const SaveKind& kind : kKinds) {
        // The position in the table, 0 to 2, gives each kind its own file.
        const std::string path = TestHome() + "/names-" + std::to_string(&kind - kKinds);
        ASSERT_TRUE(kind.save(path, oldNames, std::nullopt)) << kind.name;
        ASSERT_EQ(Version(kind.load(path)), "old") << kind.name;
        const std::string oldBytes = ReadFile(path);

        for (const auto& [halfway, what] : interruptions) {
            SCOPED_TRACE(std::string(kind.name) + ", " + what);
            // Starts from the old bytes again, so a failed check in one round does not spoil the
            // next.
            WriteFile(path, oldBytes);
            bool saved = true;
            try {
                // Lives inside the try block, so the limit is lifted before the file is read back
                // and before the next round writes it.
                std::optional<FileSizeLimit> limit;
                if (halfway == Halfway::DiskFull)
                    limit.emplace(kDiskRoomBytes);
                // For a full disk the save is told of no interruption: it runs on until the size
                // limit makes a write fail.
                saved = kind.save(path, newNames, halfway == Halfway::DiskFull ? std::nullopt : std::optional(halfway));
            } catch (const std::runtime_error&) {
                saved = false;
            }
            EXPECT_FALSE(saved);
            // Compared as a plain condition, so that a failure does not print megabytes of file
            // content.
            EXPECT_TRUE(ReadFile(path) == oldBytes) << "the old file was replaced";
            EXPECT_EQ(Version(kind.load(path)), "old");
            EXPECT_FALSE(FileExists(path + ".tmp"));
        }

        // After three abandoned saves, an undisturbed one must still go through; this also shows
        // that the checks above can see a replaced file.
        ASSERT_TRUE(kind.save(path, newNames, std::nullopt)) << kind.name;
        EXPECT_EQ(Version(kind.load(path)), "new") << kind.name;
    }
}

} // namespace
