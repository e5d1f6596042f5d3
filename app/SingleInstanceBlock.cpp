/*
 * Lays out the shared block byte by byte and derives the name under which processes find it. The
 * block's methods work directly on the memory given to the constructor and take no lock
 * themselves, so callers hold it around reads and changes. The changing methods end by recomputing
 * the checksum, which IsValid compares to tell a finished block from a damaged or unfilled one.
 */
#include "app/SingleInstanceBlock.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

// Processes of different builds can share a block, so an offset cannot move freely: the name field
// takes bytes 16 to 135, the start time 136 to 143.
constexpr int kPrimaryOffset = 0;
constexpr int kSecondariesOffset = 4;
constexpr int kProcessIdOffset = 8;
constexpr int kUserNameOffset = 16;
constexpr int kUserNameSize = 120;
constexpr int kStartTimeOffset = 136;
constexpr int kChecksumOffset = 144;

template <class T> T Read(const unsigned char* data, int offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

template <class T> void Write(unsigned char* data, int offset, T value)
{
    std::memcpy(data + offset, &value, sizeof value);
}

std::uint16_t ChecksumOf(const unsigned char* data)
{
    return qChecksum(QByteArrayView(reinterpret_cast<const char*>(data), kChecksumOffset));
}

} // namespace

namespace SingleInstance {

// Instances meet only if they hash the same fields in the same order; with kIgnoreVersion, for
// example, two versions get one name.
QString BlockName(const Identity& identity, std::uint32_t options)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("SingleApplication"));
    hash.addData(identity.applicationName.toUtf8());
    hash.addData(identity.organizationName.toUtf8());
    hash.addData(identity.organizationDomain.toUtf8());
    if (!identity.applicationData.isEmpty())
        hash.addData(identity.applicationData.join(QString()).toUtf8());
    if (!(options & kIgnoreVersion))
        hash.addData(identity.version.toUtf8());
    if (!(options & kIgnoreProgramPath))
        hash.addData(identity.programPath.toLower().toUtf8());
    if (options & kPerUser)
        hash.addData(identity.userName.toUtf8());
    // The name also becomes a file name, where a slash would split the path.
    return QString::fromLatin1(hash.result().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString CurrentUserName()
{
    const uid_t uid = geteuid();
    if (const passwd* entry = getpwuid(uid); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

} // namespace SingleInstance

void SingleInstanceBlock::Initialise()
{
    std::memset(m_data, 0, kSize);
    Write<std::int64_t>(m_data, kProcessIdOffset, -1);
    UpdateChecksum();
}

bool SingleInstanceBlock::IsValid() const
{
    return StoredChecksum() == ChecksumOf(m_data);
}

bool SingleInstanceBlock::HasPrimary() const
{
    return m_data[kPrimaryOffset] != 0;
}

std::int64_t SingleInstanceBlock::PrimaryProcessId() const
{
    return Read<std::int64_t>(m_data, kProcessIdOffset);
}

// Byte 135 is the last of the name field, and SetPrimary writes at most 119 bytes from 16, so it
// stays 0 in blocks written here.
std::uint64_t SingleInstanceBlock::PrimaryStartTime() const
{
    // An older build's user name without its NUL within the field.
    if (m_data[kUserNameOffset + kUserNameSize - 1] != 0)
        return 0;
    return Read<std::uint64_t>(m_data, kStartTimeOffset);
}

QByteArray SingleInstanceBlock::PrimaryUserName() const
{
    const char* name = reinterpret_cast<const char*>(m_data + kUserNameOffset);
    return QByteArray(name, static_cast<qsizetype>(strnlen(name, kUserNameSize)));
}

std::uint32_t SingleInstanceBlock::SecondaryCount() const
{
    return Read<std::uint32_t>(m_data, kSecondariesOffset);
}

void SingleInstanceBlock::SetPrimary(std::int64_t processId, std::uint64_t startTime, const QByteArray& userName)
{
    m_data[kPrimaryOffset] = 1;
    Write(m_data, kProcessIdOffset, processId);
    // Clearing the whole field leaves no tail of a longer name and provides the closing NUL.
    std::memset(m_data + kUserNameOffset, 0, kUserNameSize);
    std::memcpy(m_data + kUserNameOffset, userName.constData(),
        static_cast<std::size_t>(std::min<qsizetype>(userName.size(), kMaxUserNameBytes)));
    Write(m_data, kStartTimeOffset, startTime);
    UpdateChecksum();
}

// Keeps the count of secondaries, unlike Initialise: after 3, the next one is still number 4.
void SingleInstanceBlock::ClearPrimary()
{
    m_data[kPrimaryOffset] = 0;
    Write<std::int64_t>(m_data, kProcessIdOffset, -1);
    std::memset(m_data + kUserNameOffset, 0, kUserNameSize);
    Write<std::uint64_t>(m_data, kStartTimeOffset, 0);
    UpdateChecksum();
}

std::uint32_t SingleInstanceBlock::AddSecondary()
{
    const std::uint32_t number = SecondaryCount() + 1;
    Write(m_data, kSecondariesOffset, number);
    UpdateChecksum();
    return number;
}

std::uint16_t SingleInstanceBlock::StoredChecksum() const
{
    return Read<std::uint16_t>(m_data, kChecksumOffset);
}

// Has to come last in a change, or starting instances take the block for damaged and wait up to 5
// s.
void SingleInstanceBlock::UpdateChecksum()
{
    Write(m_data, kChecksumOffset, ChecksumOf(m_data));
}
