#pragma once

#include "standin/LoopbackHttpServer.h"
#include "standin/SyncWire.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ostrel::standin {

// The cloud sync service's stand-in on "/cgi-bin/sync.cgi". The first
// credential that comes for an account registers it; another credential
// gets 403. Per sync id it keeps the last record that came, with its list
// and the sync time S of the request that brought it, and answers every
// request with the records it keeps from after the request's previous
// sync time P (kept S > P), leaving out those the request itself brought.
// Accounts are kept in the folder's "sync" folder, one object file each,
// replaced whole after every request that changed it; an account whose
// file cannot be read gets 500 and its file stays as it is. A request it
// cannot read gets 400 and changes nothing.
class StandinSyncService {
public:
    static constexpr const char* kSyncPath = "/cgi-bin/sync.cgi";

    StandinSyncService(LoopbackHttpServer& server, const std::string& folder);
    ~StandinSyncService();

    StandinSyncService(const StandinSyncService&) = delete;
    StandinSyncService& operator=(const StandinSyncService&) = delete;

    // The folder's "sync".
    const std::string& AccountFolder() const { return m_accountFolder; }

    // The file that keeps an account.
    std::string AccountPath(const std::string& identity) const;

    // The reply to a request body.
    LoopbackHttpServer::Response Answer(const QByteArray& body);

private:
    class Account;

    // The account as kept, an empty one when it has no file yet; null when
    // its file cannot be read.
    Account* FindAccount(const std::string& identity);

    std::string m_accountFolder;
    std::map<std::string, std::unique_ptr<Account>> m_accounts;
};

} // namespace ostrel::standin
