#include "standin/StandinSyncService.h"

#include "core/files/PathUtils.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "platform/FileSystem.h"

#include <QCryptographicHash>

#include <algorithm>
#include <set>
#include <vector>

namespace ostrel::standin {

namespace {

constexpr std::uint32_t kAccountFileTypeId = 0x5C1D5E75;
constexpr int kNameHashDigits = 16;
constexpr std::uint64_t kSmallestStoredRecordBytes = 5 + 8 + 4 + 8 + 4 + 5;

std::string Sha256Hex(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace

// An account's file: its identity, the hash of its credential, and its
// records in the order they came.
class StandinSyncService::Account : public CSerializable {
public:
    struct Stored {
        SyncList list = SyncList::Marks;
        double syncTime = 0;
        std::uint64_t order = 0; // when it came, among the account's records
        QByteArray form;
    };

    explicit Account(std::string identity)
        : m_identity(std::move(identity))
    { }

    bool IsRegistered() const { return !m_credentialHash.empty(); }
    void Register(const std::string& credential) { m_credentialHash = Sha256Hex(credential); }
    bool Accepts(const std::string& credential) const { return m_credentialHash == Sha256Hex(credential); }

    // The records kept from after the time, those of the request left out.
    SyncLists ChangesAfter(const SyncRequest& request) const
    {
        std::set<std::uint64_t> sent;
        for (const std::vector<SyncRecord>& records : request.lists) {
            for (const SyncRecord& record : records)
                sent.insert(record.syncId);
        }
        SyncLists changes;
        for (const auto& [syncId, stored] : InOrder()) {
            if (stored->syncTime > request.previousSyncTime && !sent.count(syncId))
                changes[static_cast<std::size_t>(stored->list)].push_back({ syncId, stored->form });
        }
        return changes;
    }

    void Keep(const SyncRequest& request)
    {
        for (std::size_t list = 0; list < kSyncListCount; ++list) {
            for (const SyncRecord& record : request.lists[list])
                m_records[record.syncId]
                    = { static_cast<SyncList>(list), request.syncTime, m_nextOrder++, record.form };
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
            return stream.IsReading();
        }
        for (auto [syncId, stored] : InOrder()) {
            Stored written = *stored;
            if (!SerializeRecord(stream, syncId, written))
                return false;
        }
        return stream.IsWriting();
    }

private:
    std::vector<std::pair<std::uint64_t, const Stored*>> InOrder() const
    {
        std::vector<std::pair<std::uint64_t, const Stored*>> records;
        records.reserve(m_records.size());
        for (const auto& [syncId, stored] : m_records)
            records.emplace_back(syncId, &stored);
        std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
        return records;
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
};

StandinSyncService::StandinSyncService(LoopbackHttpServer& server, const std::string& folder)
    : m_accountFolder(folder + "/sync")
{
    server.AddPostHandler(
        kSyncPath, [this](const LoopbackHttpServer::Request& request) { return Answer(request.body); });
}

StandinSyncService::~StandinSyncService() = default;

std::string StandinSyncService::AccountPath(const std::string& identity) const
{
    return m_accountFolder + "/" + SafeFileName(identity) + "." + Sha256Hex(identity).substr(0, kNameHashDigits)
        + ".account";
}

StandinSyncService::Account* StandinSyncService::FindAccount(const std::string& identity)
{
    if (const auto kept = m_accounts.find(identity); kept != m_accounts.end())
        return kept->second.get();
    auto account = std::make_unique<Account>(identity);
    const std::string path = AccountPath(identity);
    if (PathExists(path) && !account->LoadPath(path, {}, kAccountFileTypeId))
        return nullptr;
    return m_accounts.emplace(identity, std::move(account)).first->second.get();
}

LoopbackHttpServer::Response StandinSyncService::Answer(const QByteArray& body)
{
    SyncRequest request;
    if (!ReadSyncRequest(body, request))
        return { 400, {} };
    if (request.identity.empty() || request.credential.empty())
        return { 403, {} };
    Account* account = FindAccount(request.identity);
    if (!account)
        return { 500, {} };
    const bool registering = !account->IsRegistered();
    if (registering)
        account->Register(request.credential);
    else if (!account->Accepts(request.credential))
        return { 403, {} };

    const SyncLists changes = account->ChangesAfter(request);
    const bool brought = std::any_of(request.lists.begin(), request.lists.end(),
        [](const std::vector<SyncRecord>& records) { return !records.empty(); });
    account->Keep(request);
    if ((registering || brought) && !account->SavePath(AccountPath(request.identity), {}, kAccountFileTypeId)) {
        // Read again from its file next time.
        m_accounts.erase(request.identity);
        return { 500, {} };
    }
    return { 200, WriteSyncReply(changes) };
}

} // namespace ostrel::standin
