/*
 * Keeps the linked list of type records and loads or saves whole object files. Loading and saving
 * mirror each other: open the stream, pass the optional id chunk, then hand the stream to the
 * object's own Serialize.
 */
#include "core/serialization/Serializable.h"

#include "core/files/PathUtils.h"
#include "core/registry/RegistryList.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "platform/FileSystem.h"

#include <memory>

namespace {

// Constant-initialised, so it is already null when static Type records of other files link
// themselves in during start-up.
constinit CSerializable::Type* g_firstType = nullptr;

} // namespace

CSerializable::Type::Type(std::uint32_t typeId)
    : m_typeId(typeId)
    , m_next(g_firstType)
{
    g_firstType = this;
}

CSerializable::Type::~Type()
{
    registry::Unlink(g_firstType, this, &Type::m_next);
}

CSerializable* CSerializable::Type::Create(std::uint32_t typeId)
{
    for (const Type* type = g_firstType; type; type = type->m_next) {
        if (type->m_typeId == typeId)
            return type->CreateObject();
    }
    return nullptr;
}

CSerializable::Type* CSerializable::Type::First()
{
    return g_firstType;
}

bool CSerializable::LoadFile(const char* path, VT_HWND window, std::uint32_t fileTypeId)
{
    IOStream stream(window);
    if (!path || !stream.OpenRead(path))
        return false;
    if (fileTypeId != 0) {
        // The inner scope ends the id chunk here, which moves the stream past it before the
        // object's first chunk is read.
        Chunk idChunk(stream);
        if (!idChunk.TransferCheckU32(fileTypeId))
            return false;
    }
    return stream.IsReading() && Serialize(stream);
}

bool CSerializable::LoadPath(const std::string& path, VT_HWND window, std::uint32_t fileTypeId)
{
    return LoadFile(path.c_str(), window, fileTypeId);
}

bool CSerializable::SaveFile(const char* path, VT_HWND window, std::uint32_t fileTypeId)
{
    if (!path || !CreateDirectoryRecursive(GetFolder(path)))
        return false;
    IOStream stream(window);
    if (!stream.OpenWrite(path))
        return false;
    if (fileTypeId != 0) {
        // The chunk's length is patched in when this scope closes, before the object writes
        // anything.
        Chunk idChunk(stream);
        idChunk.TransferCheckU32(fileTypeId);
    }
    if (!Serialize(stream)) {
        stream.Discard();
        return false;
    }
    // Writes are buffered, so success is known only once Close has flushed and committed them.
    return stream.Close();
}

bool CSerializable::SavePath(const std::string& path, VT_HWND window, std::uint32_t fileTypeId)
{
    return SaveFile(path.c_str(), window, fileTypeId);
}

std::uint32_t CSerializable::ReadFileTypeId(const std::string& path)
{
    // One tag byte, four length bytes and the four bytes of the id.
    constexpr std::int64_t kIdChunkLength = 9;
    IOStream stream;
    if (!stream.OpenRead(path))
        return 0;
    Chunk chunk(stream);
    std::uint32_t id = 0;
    if (!stream.IsReading() || chunk.Length() != kIdChunkLength || !chunk.Transfer(id))
        return 0;
    return id;
}
