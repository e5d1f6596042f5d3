#include "standin/StandinSyncService.h"

#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "platform/FileSystem.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <sys/types.h>

#include <algorithm>
#include <set>
#include <vector>

namespace ostrel::standin {

namespace {

constexpr std::uint32_t kAccountFileTypeId = 0x5C1D5E75;
constexpr std::uint64_t kSmallestStoredRecordBytes = 5 + 8 + 4 + 8 + 4 + 5;
constexpr std::uint64_t kAnsweredPointBytes = 8 + 8;
// The sync times of the last this many requests are remembered; a device
// whose previous sync is older gets every record.
constexpr std::size_t kMaxAnsweredPoints = 1024;
constexpr mode_t kPrivateFileMode = 0600;

// The credential's hash as kept: "pbkdf2-sha256$<iterations>$<salt>$<key>",
// salt and key in hexadecimal. Files of before kept the bare SHA-256.
constexpr const char* kHashScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// More iterations than this in a file is no hash this service made.
constexpr int kMostHashIterations = 10000000;

QByteArray Pbkdf2(const std::string& credential, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, QByteArray::fromStdString(credential), salt, iterations, kKeyBytes);
}

std::string NewCredentialHash(const std::string& credential, int iterations)
{
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return std::string(kHashScheme) + "$" + std::to_string(iterations) + "$" + salt.toHex().toStdString() + "$"
        + Pbkdf2(credential, salt, iterations).toHex().toStdString();
}

// The hash the credential had when it was registered. A slow hash of
// another credential and a hash of no known form both fail.
bool MatchesHash(const std::string& hash, const std::string& credential)
{
    const QList<QByteArray> parts = QByteArray::fromStdString(hash).split('$');
    if (parts.size() == 1) {
        const QByteArray old
            = QCryptographicHash::hash(QByteArray::fromStdString(credential), QCryptographicHash::Sha256);
        return parts[0] == old.toHex();
    }
    bool ok = false;
    const int iterations = parts.size() == 4 ? parts[1].toInt(&ok) : 0;
    if (!ok || parts[0] != kHashScheme || iterations < 1 || iterations > kMostHashIterations)
        return false;
    const QByteArray key = QByteArray::fromHex(parts[3]);
    return !key.isEmpty() && Pbkdf2(credential, QByteArray::fromHex(parts[2]), iterations) == key;
}

bool IsSlowHash(const std::string& hash)
{
    return hash.starts_with(std::string(kHashScheme) + "$");
}

} // namespace

// An account's file: its identity, the hash of its credential, its records
// in the order they came, then the points at which the last requests were
// answered, by the sync times they announced.
class StandinSyncService::Account : public CSerializable {
public:
    struct Stored {
        SyncList list = SyncList::Marks;
        double syncTime = 0; // of the request that brought it, as it came
        std::uint64_t order = 0; // when it came, among the account's records
        QByteArray form;
    };

    explicit Account(std::string identity)
        : m_identity(std::move(identity))
    { }

    bool IsRegistered() const { return !m_credentialHash.empty(); }
    // Whether it differs from its file.
    bool Changed() const { return m_changed; }

    void Register(const std::string& credential, int iterations)
    {
        m_credentialHash = NewCredentialHash(credential, iterations);
        m_changed = true;
    }

    // A credential kept in the form of before is kept again salted. A
    // credential this account accepted before, by the proof of it that
    // `accepted` holds, is not hashed slowly again.
    bool Accepts(const std::string& credential, const QByteArray& accepted) const
    {
        return (!accepted.isEmpty() && accepted == AcceptedProof(credential))
            || MatchesHash(m_credentialHash, credential);
    }

    // What is kept of an accepted credential: a digest of it and the hash
    // kept, no use for any other account or hash.
    QByteArray AcceptedProof(const std::string& credential) const
    {
        return QCryptographicHash::hash(
            QByteArray::fromStdString(m_credentialHash + "$" + credential), QCryptographicHash::Sha256);
    }

    void SaltOldHash(const std::string& credential, int iterations)
    {
        if (!IsSlowHash(m_credentialHash))
            Register(credential, iterations);
    }

    // The records that came after the service answered the request whose
    // sync time is this one's previous sync time (every record when it
    // knows no such request), those of the request left out. Both times are
    // the asking device's own clock, never compared with another's.
    SyncLists ChangesAfter(const SyncRequest& request) const
    {
        std::set<std::uint64_t> sent;
        for (const std::vector<SyncRecord>& records : request.lists) {
            for (const SyncRecord& record : records)
                sent.insert(record.syncId);
        }
        const auto answered = m_answered.find(request.previousSyncTime);
        const std::uint64_t since = answered == m_answered.end() ? 0 : answered->second;
        SyncLists changes;
        for (const auto& [syncId, stored] : InOrder()) {
            if (stored->order >= since && !sent.count(syncId))
                changes[static_cast<std::size_t>(stored->list)].push_back({ syncId, stored->form });
        }
        return changes;
    }

    // Keeps the request's records, and the point after them as the one at
    // which the request was answered.
    void Keep(const SyncRequest& request)
    {
        for (std::size_t list = 0; list < kSyncListCount; ++list) {
            for (const SyncRecord& record : request.lists[list])
                m_records[record.syncId]
                    = { static_cast<SyncList>(list), request.syncTime, m_nextOrder++, record.form };
        }
        // Two requests of one time: the earlier point, which answers more.
        m_answered.emplace(request.syncTime, m_nextOrder);
        m_changed = true;
        if (m_answered.size() > kMaxAnsweredPoints) {
            m_answered.erase(std::min_element(m_answered.begin(), m_answered.end(),
                [](const auto& a, const auto& b) { return a.second < b.second; }));
        }
    }

    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        std::string identity = m_identity;
        auto count = static_cast<std::uint32_t>(m_records.size());
        if (!chunk.TransferString(identity) || !chunk.TransferString(m_credentialHash) || !chunk.Transfer(count))
            return false;
        if (stream.IsReading()) {
            if (identity != m_identity || !chunk.CanHold(count, kSmallestStoredRecordBytes))
                return false;
            m_records.clear();
            for (std::uint32_t i = 0; i < count; ++i) {
                if (!SerializeRecord(stream))
                    return false;
            }
            // Files of before end here.
            return chunk.AtEnd() || ReadAnswered(chunk);
        }
        const auto records = InOrder();
        for (auto [syncId, stored] : records) {
            Stored written = *stored;
            if (!SerializeRecord(stream, syncId, written))
                return false;
        }
        return WriteAnswered(chunk, records);
    }

private:
    using Ordered = std::vector<std::pair<std::uint64_t, const Stored*>>;

    Ordered InOrder() const
    {
        Ordered records;
        records.reserve(m_records.size());
        for (const auto& [syncId, stored] : m_records)
            records.emplace_back(syncId, &stored);
        std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
        return records;
    }

    // The records are read back numbered from 0 in their order; each point
    // is written as the number of records before it.
    bool WriteAnswered(Chunk& chunk, const Ordered& records)
    {
        auto count = static_cast<std::uint32_t>(m_answered.size());
        if (!chunk.Transfer(count))
            return false;
        for (const auto& [answeredTime, point] : m_answered) {
            const auto after = std::partition_point(records.begin(), records.end(),
                [point = point](const auto& record) { return record.second->order < point; });
            double syncTime = answeredTime;
            auto before = static_cast<std::uint64_t>(after - records.begin());
            if (!chunk.Transfer(syncTime) || !chunk.Transfer(before))
                return false;
        }
        return chunk.Stream().IsWriting();
    }

    bool ReadAnswered(Chunk& chunk)
    {
        std::uint32_t count = 0;
        if (!chunk.Transfer(count) || count > kMaxAnsweredPoints || !chunk.CanHold(count, kAnsweredPointBytes))
            return false;
        m_answered.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            double syncTime = 0;
            std::uint64_t point = 0;
            if (!chunk.Transfer(syncTime) || !chunk.Transfer(point) || point > m_nextOrder || !IsSyncTime(syncTime))
                return false;
            m_answered[syncTime] = point;
        }
        return chunk.Stream().IsReading();
    }

    // Reads one record and keeps it after those read before.
    bool SerializeRecord(IOStream& stream)
    {
        std::uint64_t syncId = 0;
        Stored stored;
        if (!SerializeRecord(stream, syncId, stored) || syncId == 0 || m_records.count(syncId))
            return false;
        stored.order = m_nextOrder++;
        m_records[syncId] = std::move(stored);
        return true;
    }

    static bool SerializeRecord(IOStream& stream, std::uint64_t& syncId, Stored& stored)
    {
        Chunk chunk(stream);
        auto list = static_cast<std::uint32_t>(stored.list);
        auto size = static_cast<std::uint32_t>(stored.form.size());
        if (!chunk.Transfer(syncId) || !chunk.Transfer(list) || !chunk.Transfer(stored.syncTime)
            || !chunk.Transfer(size) || list >= kSyncListCount)
            return false;
        if (stream.IsReading()) {
            if (chunk.AtEnd() || !chunk.CanHold(size, 1))
                return false;
            stored.list = static_cast<SyncList>(list);
            stored.form.resize(size);
        }
        return chunk.TransferBytes(stored.form.data(), size);
    }

    std::string m_identity;
    std::string m_credentialHash;
    std::map<std::uint64_t, Stored> m_records;
    std::uint64_t m_nextOrder = 0;
    // The sync time each request announced, and the order of the first
    // record that came after it was answered.
    std::map<double, std::uint64_t> m_answered;
    bool m_changed = false;
};

StandinSyncService::StandinSyncService(LoopbackHttpServer& server, const std::string& folder, int hashIterations)
    : m_accountFolder(folder)
    , m_hashIterations(hashIterations)
{
    server.AddPostHandler(
        kSyncPath, [this](const LoopbackHttpServer::Request& request) { return Answer(request.body); });
    server.AddPostHandler(
        kSignInPath, [this](const LoopbackHttpServer::Request& request) { return AnswerSignIn(request.body); });
}

StandinSyncService::~StandinSyncService() = default;

std::string StandinSyncService::AccountPath(const std::string& identity) const
{
    return m_accountFolder.AccountPath(identity);
}

bool StandinSyncService::Save(Account& account, const std::string& identity) const
{
    CSerializable::IOStream stream;
    const std::string& folder = m_accountFolder.Path();
    if (!CreateDirectoryRecursive(GetFolder(folder)) || !CreatePrivateFolder(folder)
        || !stream.OpenWrite(AccountPath(identity), kPrivateFileMode))
        return false;
    {
        CSerializable::Chunk idChunk(stream);
        std::uint32_t typeId = kAccountFileTypeId;
        idChunk.Transfer(typeId);
    }
    if (!account.Serialize(stream)) {
        stream.Discard();
        return false;
    }
    return stream.Close();
}

std::unique_ptr<StandinSyncService::Account> StandinSyncService::LoadAccount(const std::string& identity) const
{
    auto account = std::make_unique<Account>(identity);
    const std::string path = AccountPath(identity);
    if (PathExists(path) && !account->LoadPath(path, {}, kAccountFileTypeId))
        return nullptr;
    return account;
}

std::unique_ptr<StandinSyncService::Account> StandinSyncService::SignIn(
    const std::string& identity, const std::string& credential, int& refusal)
{
    refusal = 403;
    if (identity.empty() || credential.empty())
        return nullptr;
    // Read for this request only: the service holds no account between
    // requests.
    std::unique_ptr<Account> account = LoadAccount(identity);
    refusal = 500;
    if (!account)
        return nullptr;
    refusal = 403;
    if (!account->IsRegistered())
        account->Register(credential, m_hashIterations);
    else if (account->Accepts(credential, m_accepted[identity]))
        account->SaltOldHash(credential, m_hashIterations);
    else
        return nullptr;
    return account;
}

LoopbackHttpServer::Response StandinSyncService::Answer(const QByteArray& body)
{
    SyncRequest request;
    if (!ReadSyncRequest(body, request))
        return { 400, {} };
    int refusal = 0;
    const std::unique_ptr<Account> account = SignIn(request.identity, request.credential, refusal);
    if (!account)
        return { refusal, {} };
    const SyncLists changes = account->ChangesAfter(request);
    account->Keep(request);
    if (!KeepSignedIn(*account, request.identity, request.credential))
        return { 500, {} };
    return { 200, WriteSyncReply(changes) };
}

bool StandinSyncService::KeepSignedIn(Account& account, const std::string& identity, const std::string& credential)
{
    if (account.Changed() && !Save(account, identity)) {
        m_accepted.erase(identity);
        return false;
    }
    m_accepted[identity] = account.AcceptedProof(credential);
    return true;
}

LoopbackHttpServer::Response StandinSyncService::AnswerSignIn(const QByteArray& body)
{
    std::string identity;
    std::string credential;
    if (!ReadSignInCheck(body, identity, credential))
        return { 400, {} };
    int refusal = 0;
    const std::unique_ptr<Account> account = SignIn(identity, credential, refusal);
    if (!account)
        return { refusal, {} };
    if (!KeepSignedIn(*account, identity, credential))
        return { 500, {} };
    return { 200, WriteSignInAccepted() };
}

} // namespace ostrel::standin
