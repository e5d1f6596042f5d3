/*
 * Pins down the object file format and how loading and saving behave at its edges. A file is a
 * magic, an optional chunk with the file's id, and then what the object's Serialize writes; the
 * same Serialize reads it back, with the stream deciding the direction. Small classes defined
 * between the tests stand for the shapes an object can take: fields, later versions, arrays, paths
 * and typed records. Several tests build or patch the bytes by hand and count offsets from this
 * layout, so a change of format shows up in them as well as in the golden file.
 */
#include "core/serialization/SerializableChunk.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::TestPath;
using ostrel::test::WriteFile;

constexpr std::uint32_t kObjectFileId = 0x01020304;

std::string ByteString(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// Lowest byte first, as the format stores numbers: 0x01020304 becomes 04 03 02 01.
std::string U32(std::uint32_t value)
{
    return ByteString({ int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), int(value >> 24) });
}

// One chunk: a number and a name.
class Note : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        // The order of the transfers is the order of the bytes in the file, and the first failure
        // stops the rest.
        return chunk.Transfer(number) && chunk.TransferString(name);
    }

    std::uint32_t number = 0;
    std::string name;
};

// The golden file of a Note {7, "Ab"} saved with kObjectFileId.
const std::string kGoldenNote = ByteString({ 0x49, 0xF2, 0xAC, 0x73 }) // magic
    + ByteString({ 0xBE, 9, 0, 0, 0 }) + U32(kObjectFileId) // id chunk
    + ByteString({ 0xBE, 15, 0, 0, 0 }) + U32(7) + U32(2) + "Ab"; // the note's chunk

// A chunk's length counts its own head of five bytes, the tag and the length. The id chunk is 5 +
// 4 = 9 bytes long and the note's chunk 5 + 4 + 4 + 2 = 15, which makes a file of 28 bytes with
// the magic.
TEST(ObjectFile, WritesTheGoldenBytes)
{
    Note note;
    note.number = 7;
    note.name = "Ab";
    ASSERT_TRUE(note.SavePath(TestPath("note.vttf"), {}, kObjectFileId));
    EXPECT_EQ(ReadFile(TestPath("note.vttf")), kGoldenNote);
    EXPECT_FALSE(FileExists(TestPath("note.vttf.tmp")));

    Note loaded;
    ASSERT_TRUE(loaded.LoadPath(TestPath("note.vttf"), {}, kObjectFileId));
    EXPECT_EQ(loaded.number, 7u);
    EXPECT_EQ(loaded.name, "Ab");
    EXPECT_EQ(CSerializable::ReadFileTypeId(TestPath("note.vttf")), kObjectFileId);
}

// Written to memory, an object takes the bytes it takes in a file, its
// chunk's length patched alike; nothing reaches the folder, and a failed
// write says so.
TEST(ObjectFile, AnObjectWrittenToMemoryTakesItsFileBytes)
{
    // Counts the files and folders in the test's home, so that a stray temporary file would be
    // noticed too.
    const auto filesInHome = [] {
        const std::filesystem::recursive_directory_iterator files(TestHome());
        return std::distance(begin(files), end(files));
    };
    const auto filesBefore = filesInHome();
    Note note;
    note.number = 7;
    note.name = "Ab";
    CSerializable::IOStream stream;
    stream.OpenWriteInMemory();
    ASSERT_TRUE(note.Serialize(stream));
    // Serialize writes the object alone; the id chunk comes from SavePath. The expected bytes are
    // therefore the golden file without the nine bytes after the magic.
    const std::string chunkOnly = kGoldenNote.substr(0, 4) + kGoldenNote.substr(4 + 9);
    EXPECT_EQ(stream.WrittenInMemory(), chunkOnly);
    EXPECT_TRUE(stream.Close());
    EXPECT_TRUE(stream.WrittenInMemory().empty());
    EXPECT_EQ(filesInHome(), filesBefore);

    // A closed stream can be opened again. Once it is marked as failed, both the object and the
    // final Close must report it.
    stream.OpenWriteInMemory();
    stream.Fail();
    EXPECT_FALSE(note.Serialize(stream));
    EXPECT_FALSE(stream.Close());
}

TEST(ObjectFile, WithoutAnIdTheObjectFollowsTheMagic)
{
    Note note;
    note.number = 1;
    // An id of 0 means that no id chunk is written. The single chunk is 5 + 4 + 4 = 13 bytes long,
    // with an empty name.
    ASSERT_TRUE(note.SavePath(TestPath("plain.bin"), {}, 0));
    EXPECT_EQ(
        ReadFile(TestPath("plain.bin")), ByteString({ 0x49, 0xF2, 0xAC, 0x73, 0xBE, 13, 0, 0, 0 }) + U32(1) + U32(0));
    // Its first chunk holds more than one u32, so it has no id.
    EXPECT_EQ(CSerializable::ReadFileTypeId(TestPath("plain.bin")), 0u);
    EXPECT_EQ(CSerializable::ReadFileTypeId(TestPath("missing.bin")), 0u);
    Note loaded;
    EXPECT_TRUE(loaded.LoadPath(TestPath("plain.bin"), {}, 0));
    // A load that asks for an id must refuse a file that has none.
    EXPECT_FALSE(loaded.LoadPath(TestPath("plain.bin"), {}, kObjectFileId));
}

// Every corrupt form must fail cleanly: no crash, no huge allocation, no
// read past the end (the sanitizer builds check the last two).
TEST(ObjectFile, CorruptFilesFailToLoad)
{
    // The magic takes 4 bytes and the id chunk 9, so the note's chunk starts at 13. The length of
    // its name follows 5 bytes of head and 4 of number, at 22.
    const std::size_t idChunk = 4;
    const std::size_t noteChunk = 13;
    const std::size_t nameLength = noteChunk + 9;
    // Overwrites as many bytes as it is given, so the file keeps its 28 bytes and only the patched
    // value is wrong.
    auto with = [](std::size_t offset, const std::string& bytes) {
        std::string file = kGoldenNote;
        file.replace(offset, bytes.size(), bytes);
        return file;
    };
    const std::pair<const char*, std::string> cases[] = {
        { "wrong magic", with(0, ByteString({ 0x48 })) },
        { "wrong file id", with(idChunk + 5, U32(kObjectFileId + 1)) },
        { "id chunk tag not 190", with(idChunk, ByteString({ 0xBD })) },
        { "chunk tag not 190", with(noteChunk, ByteString({ 0x00 })) },
        { "chunk length 0", with(noteChunk + 1, U32(0)) },
        { "chunk length over the limit", with(noteChunk + 1, U32(1'000'000'001)) },
        { "chunk length all ones", with(noteChunk + 1, U32(0xFFFFFFFF)) },
        { "string length over the limit", with(nameLength, U32(1'000'001)) },
        { "string length past the end", with(nameLength, U32(3)) },
        { "string length all ones", with(nameLength, U32(0xFFFFFFFF)) },
        { "empty file", "" },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteFile(TestPath("corrupt.vttf"), bytes);
        Note note;
        EXPECT_FALSE(note.LoadPath(TestPath("corrupt.vttf"), {}, kObjectFileId));
    }
    Note note;
    EXPECT_FALSE(note.LoadPath(TestPath("missing.vttf"), {}, kObjectFileId));
}

TEST(ObjectFile, EveryTruncationFailsToLoad)
{
    // Runs through the lengths 0 to 27, which include the clean cut at 13, where the id chunk is
    // whole and the object is absent altogether.
    for (std::size_t length = 0; length < kGoldenNote.size(); ++length) {
        WriteFile(TestPath("cut.vttf"), kGoldenNote.substr(0, length));
        Note note;
        EXPECT_FALSE(note.LoadPath(TestPath("cut.vttf"), {}, kObjectFileId)) << "cut at " << length;
    }
}

TEST(ObjectFile, StringLimits)
{
    // The two ends of the accepted range. The preset name shows that an empty string is really
    // loaded and does not just leave the field as it was.
    for (const std::uint32_t length : { 0u, 1'000'000u }) {
        Note note;
        note.name.assign(length, 'n');
        ASSERT_TRUE(note.SavePath(TestPath("strings.vttf"), {}, 0));
        Note loaded;
        loaded.name = "default";
        ASSERT_TRUE(loaded.LoadPath(TestPath("strings.vttf"), {}, 0));
        EXPECT_EQ(loaded.name.size(), length);
    }
    // A longer string could not be read back, so it is not saved at all.
    Note tooLong;
    tooLong.name.assign(1'000'001, 'n');
    EXPECT_FALSE(tooLong.SavePath(TestPath("strings.vttf"), {}, 0));
    Note loaded;
    // The refused save must have left the file of the last round, with its name of exactly a
    // million characters.
    ASSERT_TRUE(loaded.LoadPath(TestPath("strings.vttf"), {}, 0));
    EXPECT_EQ(loaded.name.size(), 1'000'000u);
}

TEST(ObjectFile, AShortIdChunkStillLoads)
{
    // An id chunk of length 5 is a bare head without an id. There is nothing to compare, so the
    // load goes on with the note, which starts at 13 in the golden file.
    WriteFile(
        TestPath("short-id.vttf"), ByteString({ 0x49, 0xF2, 0xAC, 0x73, 0xBE, 5, 0, 0, 0 }) + kGoldenNote.substr(13));
    Note note;
    EXPECT_TRUE(note.LoadPath(TestPath("short-id.vttf"), {}, kObjectFileId));
    EXPECT_EQ(note.name, "Ab");
}

// Versions of one object: the newer one adds fields at the end of its
// chunk and a colour.
class NoteV2 : public Note {
public:
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        // The fields of Note come first and in the same order, so an older reader finds its part
        // at the start of the chunk. New fields may only be added at the end.
        return chunk.Transfer(number) && chunk.TransferString(name) && chunk.Transfer(rating)
            && chunk.TransferColor(colour);
    }

    // The defaults are values that the test does not save, so a field that kept its default can be
    // told from one that was loaded.
    double rating = -1;
    QColor colour = Qt::blue;
};

TEST(ObjectFile, NewerFieldsAreSkippedAndMissingOnesKeepTheirDefaults)
{
    NoteV2 newer;
    newer.number = 3;
    newer.name = "newer";
    newer.rating = 4.5;
    newer.colour = QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.25f);
    ASSERT_TRUE(newer.SavePath(TestPath("v2.vttf"), {}, kObjectFileId));

    Note older;
    // Opened by hand instead of with LoadPath, because the test asks the stream whether something
    // was skipped. The id chunk then has to be read here, in a block of its own, before the
    // object.
    CSerializable::IOStream stream;
    ASSERT_TRUE(stream.OpenRead(TestPath("v2.vttf")));
    {
        CSerializable::Chunk id(stream);
        ASSERT_TRUE(id.TransferCheckU32(kObjectFileId));
    }
    EXPECT_FALSE(stream.WasSkipped());
    ASSERT_TRUE(older.Serialize(stream));
    // Note leaves the rating and the colour unread, and the end of its chunk steps over them. The
    // id chunk above was read in full and so did not count as skipped.
    EXPECT_TRUE(stream.WasSkipped());
    EXPECT_EQ(older.name, "newer");

    NoteV2 roundTrip;
    ASSERT_TRUE(roundTrip.LoadPath(TestPath("v2.vttf"), {}, kObjectFileId));
    EXPECT_EQ(roundTrip.rating, 4.5);
    EXPECT_EQ(roundTrip.colour, newer.colour);

    ASSERT_TRUE(older.SavePath(TestPath("v1.vttf"), {}, kObjectFileId));
    NoteV2 fromOlder;
    // The older chunk ends after the name. The transfers of the two later fields leave them
    // unchanged and still let the load succeed.
    ASSERT_TRUE(fromOlder.LoadPath(TestPath("v1.vttf"), {}, kObjectFileId));
    EXPECT_EQ(fromOlder.name, "newer");
    EXPECT_EQ(fromOlder.rating, -1);
    EXPECT_EQ(fromOlder.colour, QColor(Qt::blue));
}

// The number in the name is the size in bytes: 8 + 8 + 4 + 4. The three point types share their
// leading fields, which is what makes reading one as another meaningful.
struct Point24 {
    double lat;
    double lon;
    float elevation;
    float speed;
};
struct Point32 {
    double lat;
    double lon;
    float elevation;
    float speed;
    double time;
};
struct Point16 {
    double lat;
    double lon;
};

template <typename Point> class Track : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        // An array is stored as a count, the size of one element and then the raw elements, so a
        // reader can step through elements of a size other than its own.
        return chunk.TransferVector(points);
    }

    std::vector<Point> points;
};

TEST(ObjectFile, ArrayElementsOfAnotherSize)
{
    Track<Point32> stored;
    stored.points = { { 1, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10 } };
    ASSERT_TRUE(stored.SavePath(TestPath("track.bin"), {}, 0));

    Track<Point24> smaller;
    CSerializable::IOStream stream;
    ASSERT_TRUE(stream.OpenRead(TestPath("track.bin")));
    ASSERT_TRUE(smaller.Serialize(stream));
    EXPECT_TRUE(stream.WasSkipped());
    ASSERT_EQ(smaller.points.size(), 2u);
    // Shows that the reader steps by the stored 32 bytes and not by its own 24. With a step of 24,
    // the second point would start at the time of the first one, 5.
    EXPECT_EQ(smaller.points[1].lat, 6);
    EXPECT_EQ(smaller.points[1].speed, 9);

    Track<Point16> shorter;
    shorter.points = { { 1, 2 }, { 6, 7 } };
    ASSERT_TRUE(shorter.SavePath(TestPath("short.bin"), {}, 0));
    // TransferVector resizes; filled with a marker first to see what stays.
    Track<Point24> wider;
    Point24 marker { -1, -1, -1, -1 };
    // Two elements, as many as the file holds, so the resize in the load keeps them and their
    // marker values. The 16 stored bytes then cover the position, and the elevation keeps its -1.
    wider.points.assign(2, marker);
    ASSERT_TRUE(wider.LoadPath(TestPath("short.bin"), {}, 0));
    EXPECT_EQ(wider.points[1].lon, 7);
    EXPECT_EQ(wider.points[1].elevation, -1);
}

TEST(ObjectFile, UntrustedArrayCountsAreCheckedBeforeAllocating)
{
    Track<Point32> track;
    track.points.resize(3);
    ASSERT_TRUE(track.SavePath(TestPath("count.bin"), {}, 0));
    std::string bytes = ReadFile(TestPath("count.bin"));
    // After the magic of 4 bytes and the chunk head of 5, the count is at 9 and the element size
    // at 13.
    const std::size_t count = 4 + 5;
    const std::size_t elementSize = count + 4;

    const std::pair<const char*, std::string> cases[] = {
        { "count all ones", bytes.substr(0, count) + U32(0xFFFFFFFF) + bytes.substr(count + 4) },
        { "count one too many", bytes.substr(0, count) + U32(4) + bytes.substr(count + 4) },
        { "element size all ones", bytes.substr(0, elementSize) + U32(0xFFFFFFFF) + bytes.substr(elementSize + 4) },
        { "element size 0", bytes.substr(0, elementSize) + U32(0) + bytes.substr(elementSize + 4) },
    };
    // The file holds 3 * 32 = 96 bytes of elements. A count of 4 would need 128, so even one
    // element too many has to be refused.
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        WriteFile(TestPath("count.bin"), file);
        Track<Point32> loaded;
        EXPECT_FALSE(loaded.LoadPath(TestPath("count.bin"), {}, 0));
    }
}

TEST(ObjectFile, EmptyArraysStoreOnlyTheElementSize)
{
    Track<Point32> empty;
    ASSERT_TRUE(empty.SavePath(TestPath("empty.bin"), {}, 0));
    // The element size is written even when there are no elements, so the chunk is 5 + 4 + 4 = 13
    // bytes long.
    EXPECT_EQ(
        ReadFile(TestPath("empty.bin")), ByteString({ 0x49, 0xF2, 0xAC, 0x73, 0xBE, 13, 0, 0, 0 }) + U32(0) + U32(32));
    Track<Point32> loaded;
    // Filled beforehand, to show that loading an empty array clears what was there.
    loaded.points.resize(5);
    ASSERT_TRUE(loaded.LoadPath(TestPath("empty.bin"), {}, 0));
    EXPECT_TRUE(loaded.points.empty());
}

// A chunk that would pass the length a reader accepts fails the save.
class Oversized : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        std::uint64_t small = 0;
        // Asks for 8 * 200,000,000 bytes, 1.6 billion, against a chunk limit of one billion. Just
        // one element stands behind the pointer, so the size has to be refused before the elements
        // are read.
        return chunk.TransferArray(&small, 8, 200'000'000);
    }
};

TEST(ObjectFile, AChunkOverTheLimitFailsTheSaveAndKeepsTheOldFile)
{
    WriteFile(TestPath("limit.vttf"), kGoldenNote);
    Oversized oversized;
    EXPECT_FALSE(oversized.SavePath(TestPath("limit.vttf"), {}, kObjectFileId));
    EXPECT_EQ(ReadFile(TestPath("limit.vttf")), kGoldenNote);
    EXPECT_FALSE(FileExists(TestPath("limit.vttf.tmp")));
}

class Link : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        return chunk.TransferRelativePath(path);
    }
    std::string path;
};

TEST(ObjectFile, PathsInTheFilesFolderAreStoredRelative)
{
    // The folder the file is saved in, against which its paths are shortened. Paths outside it,
    // and those with a drive letter, are stored as they are.
    const std::string folder = TestHome() + "/layouts";
    const std::pair<std::string, std::string> cases[] = {
        { folder + "/maps/a.png", "maps/a.png" },
        { "/elsewhere/b.png", "/elsewhere/b.png" },
        { "C:/x.png", "C:/x.png" },
        { "", "" },
    };
    for (const auto& [path, stored] : cases) {
        SCOPED_TRACE(path);
        Link link;
        link.path = path;
        ASSERT_TRUE(link.SavePath(folder + "/page.pstf", {}, 0));
        const std::string bytes = ReadFile(folder + "/page.pstf");
        // The text starts after the magic (4), the chunk head (5) and the string's length (4).
        EXPECT_EQ(bytes.substr(13), stored);
        Link loaded;
        ASSERT_TRUE(loaded.LoadPath(folder + "/page.pstf", {}, 0));
        // Loading must give back the full path, so the stored relative form is joined to the
        // folder of the file again.
        EXPECT_EQ(loaded.path, path);
    }
}

TEST(ObjectFile, FailedSavesKeepTheOldFile)
{
    // A plain file stands where the save needs a folder, so the folder cannot be made and the save
    // has to fail.
    WriteFile(TestPath("blocker"), "a file where a folder should be");
    Note note;
    EXPECT_FALSE(note.SavePath(TestPath("blocker/sub/note.vttf"), {}, kObjectFileId));

    // Writes part of its chunk and then reports failure, so the save fails with data already
    // handed to the stream.
    class Failing : public CSerializable {
    public:
        bool Serialize(IOStream& stream) override
        {
            Chunk chunk(stream);
            std::uint32_t value = 1;
            chunk.Transfer(value);
            return false;
        }
    } failing;
    WriteFile(TestPath("kept.vttf"), kGoldenNote);
    EXPECT_FALSE(failing.SavePath(TestPath("kept.vttf"), {}, kObjectFileId));
    EXPECT_EQ(ReadFile(TestPath("kept.vttf")), kGoldenNote);
    EXPECT_FALSE(FileExists(TestPath("kept.vttf.tmp")));

    // Missing parent folders are made by the save itself, several levels deep if need be.
    ASSERT_TRUE(note.SavePath(TestPath("deep/new/folder/note.vttf"), {}, kObjectFileId));
}

// Typed records of registered types.
class Pin : public CSerializable {
public:
    static constexpr std::uint32_t kTypeId = 9001;
    // A static object that registers the type under its id when the program starts, so that a
    // reader can create a Pin from the number in a record. GetTypeId has to return the same id,
    // since that is what is written.
    static inline const CSerializable::TypeFor<Pin> cType { kTypeId };
    std::uint32_t GetTypeId() const override { return kTypeId; }
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        return chunk.TransferString(label);
    }
    std::string label;
};

class Unregistered : public Pin {
public:
    // No type is registered under this id. The object is written like any Pin, but its record
    // cannot be turned back into an object.
    std::uint32_t GetTypeId() const override { return 9999; }
};

class Collection : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        if (stream.IsWriting()) {
            for (auto& item : items) {
                if (!stream.WriteObject(*item))
                    return false;
            }
            return true;
        }
        loaded.clear();
        // No count is stored, so the records are read until the file has no bytes left.
        while (stream.BytesLeftInFile() > 0) {
            std::unique_ptr<CSerializable> object(stream.ReadObject());
            // ReadObject returns null both for an unknown type and for a broken record. A stream
            // that is still reading tells the first from the second; without this check, damage
            // would pass for a skipped record.
            if (!stream.IsReading())
                return false;
            loaded.push_back(std::move(object));
        }
        return true;
    }
    std::vector<std::unique_ptr<Pin>> items;
    std::vector<std::unique_ptr<CSerializable>> loaded;
};

TEST(ObjectFile, TypedRecordsOfUnknownTypesAreSkipped)
{
    Collection collection;
    for (const char* label : { "first", "second", "third" }) {
        collection.items.push_back(std::make_unique<Pin>());
        collection.items.back()->label = label;
    }
    // The unknown record stands in the middle, so the third one loads correctly only if the reader
    // steps over exactly the right number of bytes.
    collection.items[1] = std::make_unique<Unregistered>();
    collection.items[1]->label = "unknown";
    ASSERT_TRUE(collection.SavePath(TestPath("records.bin"), {}, 0));
    const std::string bytes = ReadFile(TestPath("records.bin"));
    // A record starts with its type id and the length of what follows. For "first" that is 5 bytes
    // of chunk head, 4 of string length and 5 of text, 14 in all; the record's own head of 8 bytes
    // is not counted.
    EXPECT_EQ(bytes.substr(4, 8), U32(Pin::kTypeId) + U32(14));

    Collection reader;
    CSerializable::IOStream stream;
    ASSERT_TRUE(stream.OpenRead(TestPath("records.bin")));
    ASSERT_TRUE(reader.Serialize(stream));
    ASSERT_EQ(reader.loaded.size(), 3u);
    ASSERT_TRUE(reader.loaded[0] && reader.loaded[2]);
    EXPECT_EQ(reader.loaded[1], nullptr);
    EXPECT_TRUE(reader.loaded[0]->IsType(Pin::kTypeId));
    EXPECT_EQ(static_cast<Pin&>(*reader.loaded[2]).label, "third");
    EXPECT_TRUE(stream.WasSkipped());

    // Create hands over a new object that the caller has to delete, or null when the id is not
    // registered.
    std::unique_ptr<CSerializable> created(CSerializable::Type::Create(Pin::kTypeId));
    EXPECT_TRUE(created && created->IsType(Pin::kTypeId));
    EXPECT_EQ(CSerializable::Type::Create(12345), nullptr);
}

TEST(ObjectFile, TypedRecordHeadsAreChecked)
{
    const std::string magic = ByteString({ 0x49, 0xF2, 0xAC, 0x73 });
    const std::pair<const char*, std::string> cases[] = {
        { "length 0", magic + U32(Pin::kTypeId) + U32(0) },
        { "negative length", magic + U32(Pin::kTypeId) + U32(0xFFFFFFFF) },
        { "length past the end", magic + U32(Pin::kTypeId) + U32(1000) + std::string(20, '\0') },
        { "short head", magic + U32(Pin::kTypeId) },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteFile(TestPath("heads.bin"), bytes);
        CSerializable::IOStream stream;
        // The magic is intact, so opening succeeds and the refusal has to come from reading the
        // record's head.
        ASSERT_TRUE(stream.OpenRead(TestPath("heads.bin")));
        EXPECT_EQ(stream.ReadObject(), nullptr);
    }
}

TEST(ObjectFile, StreamsWithoutAFileFailEverything)
{
    CSerializable::IOStream stream;
    std::uint32_t value = 0;
    EXPECT_FALSE(stream.TransferBytes(&value, 4));
    // A chunk may be built on a stream that was not opened; its transfers then report failure.
    CSerializable::Chunk chunk(stream);
    std::string text;
    EXPECT_FALSE(chunk.TransferString(text));
    EXPECT_FALSE(chunk.Transfer(value));
    EXPECT_FALSE(chunk.TransferCheckU32(1));
    EXPECT_EQ(stream.ReadObject(), nullptr);

    WriteFile(TestPath("not-object.bin"), "PK\x03\x04 zip file");
    EXPECT_FALSE(stream.OpenRead(TestPath("not-object.bin")));
    // A file refused for its magic must not leave the stream in reading state.
    EXPECT_FALSE(stream.IsReading());
}

} // namespace
