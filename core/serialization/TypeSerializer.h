#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The flat binary encoding of map packages and web request bodies: values
// back to back without framing, little-endian. One transfer operation writes
// or reads by the mode, so a record is described once. Subclasses bind the
// byte sink or source (a file, a memory buffer).
//
// String: u32 character count (the byte length of the text), then each
// character as one byte, or, when wide, as a 16-bit unit holding the byte
// sign-extended (bytes 128 to 255 become 0xFF80 to 0xFFFF).
class CTypeSerializer {
public:
    static constexpr std::uint32_t kWrite = 1;
    static constexpr std::uint32_t kRead = 2;
    static constexpr std::uint32_t kMaxStringLength = 100'000;

    CTypeSerializer(std::uint32_t mode, bool ok);
    virtual ~CTypeSerializer() = default;

    CTypeSerializer(const CTypeSerializer&) = delete;
    CTypeSerializer& operator=(const CTypeSerializer&) = delete;

    // Mode 1 writes, mode 2 reads; in any other mode every transfer is a
    // no-op that succeeds.
    std::uint32_t Mode() const { return m_mode; }
    void SetMode(std::uint32_t mode) { m_mode = mode; }

    // True until a read fails (or a write fails in a writer that checks).
    // Once false it stays false.
    bool IsOk() const { return m_ok; }

    // 16-bit string characters (true, the default) or single bytes.
    bool IsWide() const { return m_wide; }
    void SetWide(bool wide) { m_wide = wide; }

    // Bytes transferred so far, in either mode.
    std::uint64_t ByteCount() const { return m_byteCount; }

    bool TransferBytes(void* data, std::size_t size);

    // A trivially copyable value as its raw bytes.
    template <typename T> bool Transfer(T& value) { return TransferBytes(&value, sizeof(T)); }

    // Writes the value, or reads an i32 and succeeds only when it equals the
    // value (a mismatch leaves ok set).
    bool TransferCheckInt32(std::int32_t expected);

    bool TransferString(std::string& text);
    void WriteString(const std::string& text);

    // Empties the text and reads a string; false when a read fails or the
    // count is above kMaxStringLength (ok stays set then, and the text
    // stays empty).
    bool ReadString(std::string& text);

protected:
    // Puts n bytes into the sink.
    virtual void write(const void* data, std::size_t size) = 0;
    // Gets n bytes from the source; false when they are not all there.
    virtual bool read(void* data, std::size_t size) = 0;

    void SetOk(bool ok) { m_ok = ok; }

private:
    // The sink or source, counting the bytes.
    bool ReadBytes(void* data, std::size_t size);
    void WriteBytes(const void* data, std::size_t size);

    std::uint32_t m_mode;
    bool m_ok;
    bool m_wide = true;
    std::uint64_t m_byteCount = 0;
};
