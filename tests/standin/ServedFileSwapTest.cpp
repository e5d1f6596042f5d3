// A folder of the served tree exchanged, over and over on a thread of its
// own, with a link that leads to what is never served, while a client
// fetches a file through that folder: every answer is the file's own bytes
// or 404, never a byte from behind the link.

#include "standin/AccountFolder.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/StandinMapStore.h"
#include "tests/standin/HttpExchange.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using ostrel::standin::AccountFolder;
using ostrel::standin::StandinMapStore;
using ostrel::test::Answer;
using ostrel::test::Exchange;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

constexpr int kFetches = 400;
const QByteArray kServed = "the served file";
const QByteArray kHidden = "the hidden file";

// Exchanges two names (a folder and a link) until it goes.
class SwapLoop {
public:
    SwapLoop(const std::string& first, const std::string& second)
        : m_thread([this, first, second] {
            while (!m_stop.load(std::memory_order_relaxed)) {
                if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0)
                    m_swaps.fetch_add(1, std::memory_order_relaxed);
            }
        })
    { }

    ~SwapLoop()
    {
        m_stop = true;
        m_thread.join();
    }

    SwapLoop(const SwapLoop&) = delete;
    SwapLoop& operator=(const SwapLoop&) = delete;

    int Swaps() const { return m_swaps.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_swaps { 0 };
    std::thread m_thread;
};

struct Tally {
    int served = 0;
    int notFound = 0;
    int hidden = 0;
    int other = 0;
};

// Fetches the path again and again while the folder and the link trade places.
Tally FetchWhileSwapping(const LoopbackHttpServer& server, const std::string& path, const std::string& folder,
    const std::string& link, const std::string& target)
{
    EXPECT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(link)));
    Tally tally;
    const SwapLoop swaps(folder, link);
    for (int i = 0; i < kFetches; ++i) {
        const Answer answer = Exchange(server, path);
        if (answer.body.contains(kHidden))
            ++tally.hidden;
        else if (answer.status == 200 && answer.body == kServed)
            ++tally.served;
        else if (answer.status == 404)
            ++tally.notFound;
        else
            ++tally.other;
    }
    EXPECT_GT(swaps.Swaps(), 0);
    return tally;
}

void ExpectNothingHidden(const Tally& tally)
{
    EXPECT_EQ(tally.hidden, 0);
    EXPECT_EQ(tally.other, 0);
    // Both sides of the swap were met.
    EXPECT_GT(tally.served, 0);
    EXPECT_GT(tally.notFound, 0);
}

} // namespace

TEST(ServedFileSwap, AFolderSwappedForALinkToTheAccountFolderServesNoAccountByte)
{
    const std::string store = TestHome() + "/store";
    const AccountFolder accounts(store);
    const std::string account = accounts.AccountPath("skipper@example.org");
    const std::string name = account.substr(account.rfind('/') + 1);
    for (const std::string& folder : { accounts.Path(), store + "/Nautical/area" })
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    WriteFile(account, kHidden.toStdString());
    WriteFile(store + "/Nautical/area/" + name, kServed.toStdString());

    LoopbackHttpServer server;
    const StandinMapStore mapStore(server, store);
    ExpectNothingHidden(FetchWhileSwapping(
        server, "/Tolvane/Nautical/area/" + name, store + "/Nautical/area", store + "/Nautical/swap", "../sync"));
}

TEST(ServedFileSwap, AFolderSwappedForALinkOutOfTheServedFolderServesNothingOutside)
{
    const std::string served = TestHome() + "/served";
    const std::string outside = TestHome() + "/outside";
    for (const std::string& folder : { served + "/inner", outside })
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    WriteFile(served + "/inner/page.txt", kServed.toStdString());
    WriteFile(outside + "/page.txt", kHidden.toStdString());

    LoopbackHttpServer server;
    server.ServeFolder(served);
    ExpectNothingHidden(
        FetchWhileSwapping(server, "/inner/page.txt", served + "/inner", served + "/swap", "../outside"));
}
