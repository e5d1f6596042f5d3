#pragma once

// Object files built byte by byte, so that tests read exactly the records
// they mean, whatever the program's writer does. Values go in memory order,
// which is the files' little-endian order on the machines the program
// runs on.

#include <cstdint>
#include <string>
#include <type_traits>

namespace ostrel::test {

class Bytes {
public:
    // A value's bytes as they lie in memory.
    template <typename T> Bytes& Put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return Raw(&value, sizeof value);
    }
    Bytes& U8(std::uint8_t value) { return Put(value); }
    Bytes& U32(std::uint32_t value) { return Put(value); }
    Bytes& I32(std::int32_t value) { return Put(value); }
    Bytes& F32(float value) { return Put(value); }
    Bytes& F64(double value) { return Put(value); }
    // A string: u32 length, then its bytes.
    Bytes& Text(const std::string& text)
    {
        U32(static_cast<std::uint32_t>(text.size()));
        data += text;
        return *this;
    }
    Bytes& Raw(const void* bytes, std::size_t size)
    {
        data.append(static_cast<const char*>(bytes), size);
        return *this;
    }
    Bytes& Raw(const Bytes& bytes)
    {
        data += bytes.data;
        return *this;
    }
    // A chunk: tag 190, the length from the tag to the end, the content.
    Bytes& Chunk(const Bytes& content)
    {
        U8(190).U32(static_cast<std::uint32_t>(5 + content.data.size()));
        return Raw(content);
    }
    // A typed record: type id, length of the content, the content.
    Bytes& Record(std::uint32_t typeId, const Bytes& content)
    {
        U32(typeId).U32(static_cast<std::uint32_t>(content.data.size()));
        return Raw(content);
    }

    std::string data;
};

inline constexpr std::uint32_t kObjectFileMagic = 0x73ACF249;

// A whole object file: the magic, the chunk of the file type id, then the
// object's chunk around the content.
inline std::string ObjectFileBytes(std::uint32_t fileTypeId, const Bytes& object)
{
    return Bytes().U32(kObjectFileMagic).Chunk(Bytes().U32(fileTypeId)).Chunk(object).data;
}

// A whole object file of no file type: the magic, then the object's chunk
// around the content.
inline std::string UntypedObjectFileBytes(const Bytes& object)
{
    return Bytes().U32(kObjectFileMagic).Chunk(object).data;
}

} // namespace ostrel::test
