/*
 * Checks file downloads that report to a progress dialog, against a loopback server.
 * GetFileProgressDlg hands a request to the handler set by FakeProgressDialogs, and the tests
 * follow the download through the data record in that request. The handler and the list of active
 * names are shared by the whole program, so the tests close the dialogs they opened and the fake
 * takes its handler back.
 */
#include "core/web/ActiveDownloads.h"
#include "core/web/WebProgressDownload.h"

#include "standin/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;

// Stands in for the application shell's progress dialog: keeps the shown
// requests so that the test can watch the record and close the dialog.
class FakeProgressDialogs {
public:
    FakeProgressDialogs()
    {
        SetShowProgressDialogHandler([this](const ProgressDialogRequest& request) {
            // Keyed by title, so a second request with the same title would replace the first;
            // downloads that run together need different titles.
            shown[request.title] = request;
            return true;
        });
    }
    // The handler holds a pointer to this object and must not outlive it.
    ~FakeProgressDialogs() { SetShowProgressDialogHandler({}); }

    void Close(const std::string& title)
    {
        // The callback is stored in the map entry, so it has to run before the entry is erased.
        shown.at(title).onClosed();
        shown.erase(title);
    }

    std::map<std::string, ProgressDialogRequest> shown;
};

TEST(GetFileProgressDlg, FillsTheRecordAndListsTheDownloadWhileItsDialogShows)
{
    LoopbackHttpServer server;
    server.AddFile("/a.vtc", QByteArray(300000, 'a'));
    server.AddFile("/b.vtc", "b");
    FakeProgressDialogs dialogs;
    std::map<std::string, bool> results;

    for (const char* name : { "a", "b" }) {
        // The completion comes later, during WaitUntil: results is taken by reference and must
        // still exist then, while name is copied because the loop variable changes.
        GetFileProgressDlg(
            VT_HWND {}, LoopbackHttpServer::Host(), std::string("/") + name + ".vtc", TestHome() + "/" + name + ".vtc",
            std::string("Map ") + name, [&results, name](bool ok) { results[name] = ok; }, false, server.Port());
    }
    EXPECT_EQ(ActiveDownloadNames(), (std::vector<std::string> { "Map a", "Map b" }));
    ASSERT_TRUE(WaitUntil([&] { return results.size() == 2; }));
    EXPECT_TRUE(results["a"]);
    EXPECT_TRUE(results["b"]);

    // The record is reached through the dialog's entry, so it is read before that dialog is
    // closed.
    const CProgressDialogData& record = *dialogs.shown.at("Map a").data;
    EXPECT_TRUE(record.finished);
    EXPECT_EQ(record.done, 300000);
    EXPECT_EQ(record.total, 300000);
    EXPECT_TRUE(record.errorText.empty());
    EXPECT_EQ(ReadFile(TestHome() + "/a.vtc"), std::string(300000, 'a'));

    dialogs.Close("Map b");
    EXPECT_EQ(ActiveDownloadNames(), (std::vector<std::string> { "Map a" })) << "a dialog removes its own title";
    dialogs.Close("Map a");
    EXPECT_TRUE(ActiveDownloadNames().empty());
}

TEST(GetFileProgressDlg, CancelAbortsAndReportsTheError)
{
    LoopbackHttpServer server;
    // 500 << 20 is 524288000 bytes, made by the function as they are needed; that much leaves time
    // to cancel while the transfer runs.
    server.AddVirtualFile("/big.vtc", std::int64_t { 500 } << 20, [](std::int64_t) { return 'x'; });
    server.AddFile("/missing.vtc", "");
    server.SetFault("/missing.vtc", LoopbackHttpServer::Fault::NotFound);
    FakeProgressDialogs dialogs;
    std::optional<bool> cancelled;
    std::optional<bool> missing;

    GetFileProgressDlg(
        VT_HWND {}, LoopbackHttpServer::Host(), "/big.vtc", TestHome() + "/big.vtc", "Big",
        [&](bool ok) { cancelled = ok; }, false, server.Port());
    GetFileProgressDlg(
        VT_HWND {}, LoopbackHttpServer::Host(), "/missing.vtc", TestHome() + "/missing.vtc", "Missing",
        [&](bool ok) { missing = ok; }, false, server.Port());

    CProgressDialogData& big = *dialogs.shown.at("Big").data;
    // Waits for the first bytes, so that the cancel meets a running transfer and not one that has
    // yet to start.
    ASSERT_TRUE(WaitUntil([&] { return big.done > 0; }));
    big.cancelCallback();
    big.cancelled = true;
    ASSERT_TRUE(WaitUntil([&] { return cancelled.has_value() && missing.has_value(); }));
    EXPECT_FALSE(*cancelled);
    EXPECT_FALSE(*missing);
    // A cancelled download is marked finished too, so finished alone does not tell success.
    EXPECT_TRUE(big.finished);
    EXPECT_FALSE(dialogs.shown.at("Missing").data->errorText.empty());
    dialogs.Close("Big");
    dialogs.Close("Missing");
}

TEST(GetFileProgressDlg, WithoutADialogTheDownloadStillCompletes)
{
    LoopbackHttpServer server;
    server.AddFile("/c.vtc", "c");
    std::optional<bool> result;
    GetFileProgressDlg(
        VT_HWND {}, LoopbackHttpServer::Host(), "/c.vtc", TestHome() + "/c.vtc", "C", [&](bool ok) { result = ok; },
        false, server.Port());
    // No handler is set here. The list follows the dialogs and not the transfers, so it is empty
    // even before the download has completed.
    EXPECT_TRUE(ActiveDownloadNames().empty());
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

} // namespace
