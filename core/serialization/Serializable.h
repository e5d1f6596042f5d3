#pragma once

#include "shell/VtHwnd.h"

#include <cstdint>
#include <string>

// Base of every persistent object. One symmetric Serialize both reads and
// writes the object: the stream knows its direction, and every field coder
// of a Chunk reads or writes by it, so a record is described once.
//
// Object file: u32 magic 0x73ACF249, then (when the file type id is not 0) a
// chunk holding the u32 file type id, then the chunks the object writes.
// All integers are little-endian.
class CSerializable {
public:
    class IOStream;
    class Chunk;
    class Type;
    template <typename T> class TypeFor;

    static constexpr std::uint32_t kFileMagic = 0x73ACF249;
    static constexpr std::uint32_t kNoTypeId = 0xFFFFFFFF;

    CSerializable() = default;
    CSerializable(const CSerializable&) = default;
    CSerializable& operator=(const CSerializable&) = default;
    virtual ~CSerializable() = default;

    // Reads or writes the object; true on success.
    virtual bool Serialize(IOStream& stream) = 0;

    // The registry type id with which Type::Create makes this class again;
    // kNoTypeId for classes that are not stored as typed records.
    virtual std::uint32_t GetTypeId() const { return kNoTypeId; }

    bool IsType(std::uint32_t typeId) const { return GetTypeId() == typeId; }

    // Reads an object file into this object. With a file type id other than
    // 0 the file must carry that id. False when the file is missing, is not
    // an object file, has another id, or Serialize fails.
    bool LoadFile(const char* path, VT_HWND window, std::uint32_t fileTypeId);
    bool LoadPath(const std::string& path, VT_HWND window, std::uint32_t fileTypeId);

    // Writes this object into an object file: creates the folder, writes
    // "<path>.tmp", checks every write, syncs it to disk and renames it over
    // the old file, which is never deleted first. True when the file was
    // replaced; on failure the old file is unchanged.
    bool SaveFile(const char* path, VT_HWND window, std::uint32_t fileTypeId);
    bool SavePath(const std::string& path, VT_HWND window, std::uint32_t fileTypeId);

    // The file type id of an object file: the u32 of its first chunk when
    // that chunk holds exactly one u32; otherwise 0, also for a missing file
    // or one that is not an object file.
    static std::uint32_t ReadFileTypeId(const std::string& path);
};

// A registered creator of one class, found by its registry type id. Records
// are static objects named cType inside the class they create; each one
// puts itself at the front of the program-wide registry when constructed.
class CSerializable::Type {
public:
    explicit Type(std::uint32_t typeId);
    virtual ~Type();

    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    // A new object of the class, owned by the caller.
    virtual CSerializable* CreateObject() const = 0;

    std::uint32_t TypeId() const { return m_typeId; }
    Type* Next() const { return m_next; }

    // A new object of the first registered class with the id; null when
    // the id is unknown.
    static CSerializable* Create(std::uint32_t typeId);

    static Type* First();

private:
    const std::uint32_t m_typeId;
    Type* m_next = nullptr;
};

// The record of a default-constructible class:
//   static inline const CSerializable::TypeFor<CMyItem> cType{57};
template <typename T> class CSerializable::TypeFor final : public CSerializable::Type {
public:
    using Type::Type;
    CSerializable* CreateObject() const override { return new T; }
};
