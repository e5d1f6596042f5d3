/*
 * Pins the bytes that CTypeSerializer reads and writes, and how CTypeFileIn and CTypeFileOut apply
 * them to files. The same Transfer calls serve both directions, with the mode choosing between
 * them, so a record such as IndexHead states its layout once. MemorySerializer runs the base class
 * over a string, which lets a test supply cut-off input and look at the output directly. A file
 * writer replaces its target only on Close.
 */
#include "core/serialization/TypeFile.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ostrel::test::FileExists;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// Numbers are stored low byte first, so a file with this value starts with 13 86 9E 31.
constexpr std::int32_t kPackageMagic = 0x319E8613;

// A serializer over a memory buffer, as web request bodies use it.
class MemorySerializer final : public CTypeSerializer {
public:
    // Strings start out wide, at two bytes a character, until SetWide(false) is called.
    explicit MemorySerializer(std::uint32_t mode, std::string initialBytes = {})
        : CTypeSerializer(mode, true)
        , bytes(std::move(initialBytes))
    { }

    std::string bytes;
    // Stays at or below bytes.size(), so the subtraction in read cannot wrap around.
    std::size_t readPosition = 0;

protected:
    void write(const void* data, std::size_t size) override { bytes.append(static_cast<const char*>(data), size); }
    bool read(void* data, std::size_t size) override
    {
        // Comparing with the bytes left avoids the overflow that readPosition + size could have. A
        // read that is too long copies nothing and leaves the position where it was.
        if (size > bytes.size() - readPosition)
            return false;
        std::memcpy(data, bytes.data() + readPosition, size);
        readPosition += size;
        return true;
    }
};

std::string Hex(const std::string& bytes)
{
    std::string text;
    // Taken as unsigned, since a negative char would be widened and E9 would print as FFFFFFE9.
    for (const unsigned char b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    // Removes the space after the last byte; pop_back must not be called on an empty string.
    if (!text.empty())
        text.pop_back();
    return text;
}

// A package-index-like record: magic, a name, a size and a count.
struct IndexHead {
    std::string name;
    std::int64_t size = 0;
    std::int32_t count = 0;

    // The order of the calls is the layout of the record, and the chain stops at the first
    // failure. A wrong magic therefore returns false before any field is touched.
    bool Transfer(CTypeSerializer& s)
    {
        return s.TransferCheckInt32(kPackageMagic) && s.TransferString(name) && s.Transfer(size) && s.Transfer(count)
            && s.IsOk();
    }
};

TEST(TypeSerializer, WritesTheGoldenBytesOfATypedFile)
{
    const std::string path = TestHome() + "/index.vtpkg";
    {
        CTypeFileOut out(path);
        // The last character of the name is above 0x7F and is widened with its sign, so it is
        // stored as E9 FF; reading gives E9 again.
        IndexHead head { "Ab\xE9", 0x0102030405060708, 3 };
        ASSERT_TRUE(head.Transfer(out));
        // The width leaves no mark in the file, so a reader has to switch at the same place.
        out.SetWide(false);
        std::string narrow = "Ab";
        out.TransferString(narrow);
        // The terms are the magic, the name's length, three wide characters, the size, the count,
        // the narrow length and two narrow characters: 32 bytes.
        EXPECT_EQ(out.ByteCount(), 4u + 4 + 6 + 8 + 4 + 4 + 2);
        ASSERT_TRUE(out.Close());
    }
    EXPECT_EQ(Hex(ReadFile(path)),
        "13 86 9E 31 "
        "03 00 00 00 41 00 62 00 E9 FF "
        "08 07 06 05 04 03 02 01 "
        "03 00 00 00 "
        "02 00 00 00 41 62");
    EXPECT_FALSE(FileExists(path + ".tmp"));

    CTypeFileIn in(path);
    IndexHead head;
    ASSERT_TRUE(head.Transfer(in));
    EXPECT_EQ(head.name, "Ab\xE9");
    EXPECT_EQ(head.size, 0x0102030405060708);
    EXPECT_EQ(head.count, 3);
    in.SetWide(false);
    std::string narrow;
    EXPECT_TRUE(in.TransferString(narrow));
    EXPECT_EQ(narrow, "Ab");
    // The whole file has been read by now, so four more bytes cannot be had and the reader goes
    // into its failed state.
    std::int32_t beyond = 0;
    EXPECT_FALSE(in.Transfer(beyond));
    EXPECT_FALSE(in.IsOk());
}

TEST(TypeSerializer, ByteCountOfAnIntAndAWideString)
{
    MemorySerializer out(CTypeSerializer::kWrite);
    std::int32_t value = 5;
    std::string text = "Ab";
    out.Transfer(value);
    out.TransferString(text);
    // 4 bytes for the int, 4 for the length and 2 for each of the two characters. The length
    // counts characters, not bytes.
    EXPECT_EQ(out.ByteCount(), 12u);
    EXPECT_EQ(Hex(out.bytes), "05 00 00 00 02 00 00 00 41 00 62 00");
}

TEST(TypeSerializer, MagicChecks)
{
    MemorySerializer good(CTypeSerializer::kRead, std::string("\x13\x86\x9E\x31", 4));
    EXPECT_TRUE(good.TransferCheckInt32(kPackageMagic));

    // Only the last byte of the magic differs. Its four bytes are consumed all the same, so the
    // next value read is 7. A mismatch does not clear IsOk, so the return value is the only sign
    // of it.
    MemorySerializer bad(CTypeSerializer::kRead, std::string("\x13\x86\x9E\x32\x07\x00\x00\x00", 8));
    EXPECT_FALSE(bad.TransferCheckInt32(kPackageMagic));
    EXPECT_TRUE(bad.IsOk());
    std::int32_t next = 0;
    EXPECT_TRUE(bad.Transfer(next));
    EXPECT_EQ(next, 7);
}

TEST(TypeSerializer, StringCountsAreBounded)
{
    for (const bool wide : { true, false }) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        for (const std::uint32_t count : { 100'000u, 100'001u, 0xFFFFFFFFu }) {
            // Copies the count as it lies in memory, which is the file's byte order on a
            // little-endian machine.
            std::string bytes(reinterpret_cast<const char*>(&count), 4);
            // At most 100,000 characters follow, even for the larger counts. The refusal must come
            // from the count itself: running out of bytes would clear IsOk, which is expected to
            // stay true.
            bytes.append(std::min<std::uint32_t>(count, 100'000) * (wide ? 2 : 1), 'x');
            MemorySerializer in(CTypeSerializer::kRead, bytes);
            in.SetWide(wide);
            std::string text = "old";
            const bool read = in.TransferString(text);
            EXPECT_EQ(read, count <= 100'000) << count;
            // A refused string comes back empty and does not keep "old".
            EXPECT_EQ(text.size(), read ? count : 0u);
            EXPECT_TRUE(in.IsOk());
        }
    }
}

TEST(TypeSerializer, AFailedReadStaysFailed)
{
    // The length promises two wide characters, 4 bytes, but a single byte follows.
    MemorySerializer in(CTypeSerializer::kRead, std::string("\x02\x00\x00\x00\x41", 5));
    std::string text;
    EXPECT_FALSE(in.TransferString(text));
    EXPECT_FALSE(in.IsOk());
    // There is now enough data for an int, so the next failure can only come from the remembered
    // error.
    in.bytes += std::string(20, '\0');
    std::int32_t value = 0;
    EXPECT_FALSE(in.Transfer(value));
}

TEST(TypeSerializer, OtherModesDoNothing)
{
    // In mode 0 the calls report success without moving a byte, and even the magic check passes
    // with nothing to compare.
    MemorySerializer idle(0);
    std::int32_t value = 1;
    std::string text = "x";
    EXPECT_TRUE(idle.Transfer(value));
    EXPECT_TRUE(idle.TransferString(text));
    EXPECT_TRUE(idle.TransferCheckInt32(9));
    EXPECT_TRUE(idle.bytes.empty());
    EXPECT_EQ(idle.ByteCount(), 0u);
}

TEST(TypeFile, MissingFilesAndFailedWrites)
{
    CTypeFileIn missing(TestHome() + "/missing.bin");
    EXPECT_FALSE(missing.IsOk());
    std::int32_t value = 0;
    EXPECT_FALSE(missing.Transfer(value));

    CTypeFileOut nowhere(TestHome() + "/missing/folder/out.bin");
    EXPECT_FALSE(nowhere.IsOk());
    // Close reports the failed opening too, so a caller may check just once, at the end.
    EXPECT_FALSE(nowhere.Close());

    // Reading from a writer fails it, and the old file stays.
    const std::string path = TestHome() + "/kept.bin";
    WriteFile(path, "kept");
    {
        CTypeFileOut out(path);
        std::int32_t number = 1;
        out.Transfer(number);
        // The object can only write, so a transfer in read mode fails. The block then ends without
        // Close, and the temporary file is removed.
        out.SetMode(CTypeSerializer::kRead);
        EXPECT_FALSE(out.Transfer(number));
    }
    EXPECT_EQ(ReadFile(path), "kept");
    EXPECT_FALSE(FileExists(path + ".tmp"));

    // A writer that goes out of scope without Close leaves the file; Close
    // replaces it.
    {
        CTypeFileOut out(path);
        // Stored low byte first, this is 61 62 63 64, the text "abcd".
        std::int32_t number = 0x64636261;
        out.Transfer(number);
    }
    EXPECT_EQ(ReadFile(path), "kept");
    EXPECT_FALSE(FileExists(path + ".tmp"));
    {
        CTypeFileOut out(path);
        std::int32_t number = 0x64636261;
        out.Transfer(number);
        EXPECT_TRUE(out.Close());
    }
    EXPECT_EQ(ReadFile(path), "abcd");
}

} // namespace
