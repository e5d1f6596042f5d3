#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What identifies a program for the single-instance guard, and the shared
// block in which its instances meet.

namespace SingleInstance {

// Options of the guard, bit flags.
enum Option : std::uint32_t {
    // The user name enters the block name, and the primary accepts
    // connections from the same user only.
    kPerUser = 1,
    // A secondary announces itself; the primary emits instanceStarted.
    kNotifySecondaryStart = 4,
    kIgnoreVersion = 8,
    kIgnoreProgramPath = 16,
};

// Everything the block name is made of.
struct Identity {
    QString applicationName;
    QString organizationName;
    QString organizationDomain;
    QStringList applicationData;
    QString version;
    QString programPath;
    QString userName;
};

// The shared-memory key and local server name: the Base64 text of the
// SHA-256 of the identity ("/" replaced by "_"), 44 characters.
QString BlockName(const Identity& identity, std::uint32_t options);

// The name of the user running this process, else its user id.
QString CurrentUserName();

} // namespace SingleInstance

// A view of the 152-byte block that every instance of the program reads and
// writes under the shared memory's lock:
//   0 u8 primary present, 4 u32 secondaries started, 8 i64 primary process
//   id (-1 none), 16 char[120] primary's user name (UTF-8, NUL-terminated),
//   136 u64 primary's process start time (0 unknown), 144 u16 CRC-16 (ISO
//   3309) of bytes 0 to 143, 146 padding.
// Every change recomputes the checksum. Older builds knew no start time and
// gave the user name 128 bytes: their blocks read with start time 0 (unless
// a name of over 119 bytes runs into it, which makes it unknown as well).
class SingleInstanceBlock {
public:
    static constexpr int kSize = 152;
    static constexpr int kMaxUserNameBytes = 119;

    explicit SingleInstanceBlock(void* data)
        : m_data(static_cast<unsigned char*>(data))
    { }

    // No primary, no secondaries, process id -1, empty user name.
    void Initialise();
    bool IsValid() const;

    bool HasPrimary() const;
    std::int64_t PrimaryProcessId() const;
    // 0 when unknown.
    std::uint64_t PrimaryStartTime() const;
    QByteArray PrimaryUserName() const;
    std::uint32_t SecondaryCount() const;

    // Records a process as the primary, the user name cut to 119 bytes.
    void SetPrimary(std::int64_t processId, std::uint64_t startTime, const QByteArray& userName);
    void ClearPrimary();
    // Counts one more secondary and returns its number (1 for the first).
    std::uint32_t AddSecondary();

private:
    std::uint16_t StoredChecksum() const;
    void UpdateChecksum();

    unsigned char* m_data;
};
