#pragma once

#include "standin/AccountFolder.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/SyncWire.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ostrel::standin {

// The cloud sync service's stand-in on "/cgi-bin/sync.cgi", with its
// sign-in check on "/cgi-bin/signin.cgi". The first credential that comes
// for an account, in a sync or a check, registers it (kept as a salted
// PBKDF2 hash); another credential gets 403. Per sync id it keeps the last
// record that came, in the order records came, and remembers for each
// request the point in that order at which it was answered, by the
// request's sync time S. A request is answered with the records that came
// after the point of the request whose S is its previous sync time P (all
// of them when P is 0 or unknown), leaving out those the request itself
// brought: the devices' clocks are never compared with one another.
// Accounts are kept in the folder's AccountFolder, one object file each
// (0600), read for each request and replaced whole after one that changed
// it; nothing of an account stays in memory but a digest of its last
// accepted credential. An account whose file cannot be read gets 500 and
// its file stays as it is.
// A request it cannot read gets 400 and changes nothing.
class StandinSyncService {
public:
    static constexpr const char* kSyncPath = "/cgi-bin/sync.cgi";
    static constexpr const char* kSignInPath = "/cgi-bin/signin.cgi";

    // A credential is registered as PBKDF2-SHA256 of this many iterations.
    static constexpr int kHashIterations = 100000;
    // Few iterations, for tests whose steps must not wait for the hash.
    static constexpr int kQuickHashIterations = 1000;

    StandinSyncService(LoopbackHttpServer& server, const std::string& folder, int hashIterations = kHashIterations);
    ~StandinSyncService();

    StandinSyncService(const StandinSyncService&) = delete;
    StandinSyncService& operator=(const StandinSyncService&) = delete;

    // The folder's "sync".
    const std::string& AccountFolder() const { return m_accountFolder.Path(); }

    // The file that keeps an account.
    std::string AccountPath(const std::string& identity) const;

    // The reply to a request body.
    LoopbackHttpServer::Response Answer(const QByteArray& body);
    // The reply to a sign-in check: accepted by the rule of a sync
    // request, the account registered when new; 400 for a check it cannot
    // read.
    LoopbackHttpServer::Response AnswerSignIn(const QByteArray& body);

private:
    class Account;

    // The account of the identity when it accepts the credential (and is
    // registered with it when new); else the status of the refusal.
    std::unique_ptr<Account> SignIn(const std::string& identity, const std::string& credential, int& refusal);
    // Saves the account when it changed and remembers the credential it
    // accepted; false when the account could not be saved (it is read
    // again next time).
    bool KeepSignedIn(Account& account, const std::string& identity, const std::string& credential);

    // The account as its file keeps it, an empty one when it has no file
    // yet; null when its file cannot be read.
    std::unique_ptr<Account> LoadAccount(const std::string& identity) const;
    bool Save(Account& account, const std::string& identity) const;

    standin::AccountFolder m_accountFolder;
    int m_hashIterations;
    // By identity, the proof of the credential last accepted (a digest of
    // it with the hash kept), so that it is not hashed slowly again.
    std::map<std::string, QByteArray> m_accepted;
};

} // namespace ostrel::standin
