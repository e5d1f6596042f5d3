// The cloud account's credential on this device: kept only when the user
// asks to remember it, as a file of the user's alone from its creation on,
// read back only while it still is one, and gone when forgotten. The sign-in
// dialog is a test handler that counts how often it is asked.

#include "mapstore/account/CloudAccount.h"

#include "core/files/AtomicFileWriter.h"
#include "core/web/Endpoints.h"
#include "mapstore/account/RememberedCredential.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/CloudSignIn.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/StandinSyncService.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using ostrel::standin::StandinSyncService;

constexpr const char* kIdentity = "skipper@example.org";
constexpr const char* kPassword = "correct horse";

mode_t Permissions(const std::string& path)
{
    struct stat info { };
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The plain files under the folder whose bytes hold the text, hidden ones
// and those of every folder below included.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text)
{
    std::vector<std::string> holding;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink() && ReadFile(entry.path()).find(text) != std::string::npos)
            holding.push_back(entry.path());
    }
    return holding;
}

// The temporary file's mode when the writer opened it.
mode_t g_modeAtOpening = 0;

void RecordModeAtOpening(AtomicFileWriter::Step step)
{
    if (step == AtomicFileWriter::Step::Opened)
        g_modeAtOpening = Permissions(RememberedCredentialPath() + ".tmp");
}

// An account known by its identity, with no credential in memory, as at the
// start of a run; the sign-in dialog answers `answer`, or cancels.
class CloudAccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteRecursive(GetAppDataPath() + "/account");
        SetCloudSignInHandler([this](VT_HWND, const std::string& identity, CloudSignedIn done) {
            ++asked;
            askedIdentity = identity;
            QTimer::singleShot(
                0, [this, done = std::move(done)] { done(answers, answers ? answer : CloudSignInAnswer {}); });
            return true;
        });
    }

    void TearDown() override { SetCloudSignInHandler(nullptr); }

    // A run's account: the identity from the settings, nothing else.
    static CCloudAccount Started()
    {
        CCloudAccount account;
        account.IdentitySetting() = kIdentity;
        return account;
    }

    static bool SignIn(CCloudAccount& account)
    {
        int calls = 0;
        bool signedIn = false;
        account.SignIn({}, [&](bool ok) {
            ++calls;
            signedIn = ok;
        });
        EXPECT_TRUE(WaitUntil([&] { return calls > 0; }));
        WaitUntil([] { return false; }, 20);
        EXPECT_EQ(calls, 1);
        return signedIn;
    }

    static std::string Folder() { return GetAppDataPath() + "/account"; }

    CloudSignInAnswer answer { kIdentity, kPassword, true };
    bool answers = true;
    int asked = 0;
    std::string askedIdentity;
};

TEST_F(CloudAccountTest, ARememberedCredentialIsPrivateFromItsCreationAndSignsInTheNextRun)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        { "no account folder", [] {} },
        { "an open account folder", [] { ASSERT_EQ(mkdir(Folder().c_str(), 0755), 0); } },
    };
    const mode_t umaskBefore = umask(0);
    AtomicFileWriter::SetStepObserver(RecordModeAtOpening);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRecursive(Folder());
        c.prepare();
        g_modeAtOpening = 0;
        asked = 0;
        CCloudAccount account = Started();
        ASSERT_TRUE(SignIn(account));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(askedIdentity, kIdentity);
        EXPECT_EQ(account.Credential(), kPassword);
        EXPECT_EQ(Permissions(Folder()), 0700u);
        EXPECT_EQ(Permissions(RememberedCredentialPath()), 0600u);
        EXPECT_EQ(g_modeAtOpening, 0600u) << "created private, not narrowed later";
        EXPECT_EQ(RememberedCredentialPath(), Folder() + "/credential");
        EXPECT_EQ(FilesHolding(TestHome(), kPassword), std::vector<std::string> { RememberedCredentialPath() });

        CCloudAccount next = Started();
        ASSERT_TRUE(SignIn(next));
        EXPECT_EQ(asked, 1) << "the remembered credential, without asking";
        EXPECT_EQ(next.Credential(), kPassword);
    }
    AtomicFileWriter::SetStepObserver(nullptr);
    umask(umaskBefore);
}

TEST_F(CloudAccountTest, WithoutRememberNothingOnDiskHoldsThePassword)
{
    answer.remember = false;
    CCloudAccount account = Started();
    ASSERT_TRUE(SignIn(account));
    EXPECT_EQ(account.Credential(), kPassword) << "held for the run";
    EXPECT_FALSE(FileExists(RememberedCredentialPath()));
    EXPECT_TRUE(FilesHolding(TestHome(), kPassword).empty());

    CCloudAccount next = Started();
    answers = false;
    EXPECT_FALSE(SignIn(next)) << "cancelled";
    EXPECT_EQ(asked, 2);
}

// A remembered file that someone else could have written or read, or that
// is no plain file, is not used: the user is asked, and the log says why
// without a word of its content.
TEST_F(CloudAccountTest, AnUnsafeRememberedFileIsIgnoredLoggedAndTheUserAsked)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string& path)> prepare; // false: not possible here
    };
    const std::string elsewhere = TestHome() + "/elsewhere-credential";
    const auto privateFile = [](const std::string& path) {
        WriteFile(path, "leaked horse");
        return chmod(path.c_str(), 0600) == 0;
    };
    const Case cases[] = {
        { "readable by all",
            [&](const std::string& path) { return privateFile(path) && chmod(path.c_str(), 0644) == 0; } },
        { "writable by the group",
            [&](const std::string& path) { return privateFile(path) && chmod(path.c_str(), 0620) == 0; } },
        { "a link to a private file",
            [&](const std::string& path) {
                return privateFile(elsewhere) && symlink(elsewhere.c_str(), path.c_str()) == 0;
            } },
        { "a folder", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; } },
        { "a pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; } },
        // Only root can give a file to another user.
        { "another user's",
            [&](const std::string& path) { return privateFile(path) && chown(path.c_str(), 1, 1) == 0; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRecursive(Folder());
        ASSERT_TRUE(CreateDirectoryRecursive(Folder()));
        if (!c.prepare(RememberedCredentialPath())) {
            std::printf("Not tried, not possible for this user: %s\n", c.what);
            continue;
        }
        asked = 0;
        answers = false;
        const LogCapture log;
        CCloudAccount account = Started();
        EXPECT_FALSE(SignIn(account));
        EXPECT_EQ(asked, 1) << "the dialog shows";
        EXPECT_TRUE(account.Credential().empty());
        EXPECT_TRUE(log.Contains("ignored"));
        EXPECT_FALSE(log.Contains("horse")) << "never its content";
    }
}

TEST_F(CloudAccountTest, ForgettingDeletesTheRememberedFileAndAsksAgain)
{
    CCloudAccount account = Started();
    ASSERT_TRUE(SignIn(account));
    ASSERT_TRUE(FileExists(RememberedCredentialPath()));
    account.ForgetCredential();
    EXPECT_FALSE(account.IsSignedIn());
    EXPECT_FALSE(FileExists(RememberedCredentialPath()));
    EXPECT_EQ(account.Identity(), kIdentity) << "kept for the next sign-in";

    answers = false;
    CCloudAccount next = Started();
    EXPECT_FALSE(SignIn(next));
    EXPECT_EQ(asked, 2);

    // A link in the file's place goes, not the file it points to.
    const std::string elsewhere = TestHome() + "/elsewhere-kept";
    WriteFile(elsewhere, "kept");
    ASSERT_EQ(symlink(elsewhere.c_str(), RememberedCredentialPath().c_str()), 0);
    next.ForgetCredential();
    struct stat info { };
    EXPECT_NE(lstat(RememberedCredentialPath().c_str(), &info), 0);
    EXPECT_EQ(ReadFile(elsewhere), "kept");
}

// Where the account folder cannot be made private, nothing is written and
// the sign-in holds for the run.
TEST_F(CloudAccountTest, ACredentialThatCannotBeKeptStillSignsInForTheRun)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const std::string other = TestHome() + "/other-folder";
    const Case cases[] = {
        { "a file in the folder's place", [] { WriteFile(Folder(), "not a folder"); } },
        { "a link to another folder",
            [&other] {
                ASSERT_TRUE(CreateDirectoryRecursive(other));
                ASSERT_EQ(symlink(other.c_str(), Folder().c_str()), 0);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRecursive(Folder());
        c.prepare();
        const LogCapture log;
        CCloudAccount account = Started();
        EXPECT_TRUE(SignIn(account));
        EXPECT_EQ(account.Credential(), kPassword);
        EXPECT_TRUE(log.Contains("could not be kept"));
        EXPECT_TRUE(FilesHolding(TestHome(), kPassword).empty());
    }
    DeleteRecursive(Folder());
}

// A typed password is checked with the service before it is taken: one
// the service refuses signs nothing in and a box says so; one it accepts
// is known to be accepted; with no service to ask it is taken unchecked.
// A remembered password is checked on demand, and forgotten when refused.
TEST_F(CloudAccountTest, APasswordIsTakenOnlyWhenTheServiceDoesNotRefuseIt)
{
    LoopbackHttpServer server;
    const StandinSyncService service(server, TestHome() + "/cloud", StandinSyncService::kQuickHashIterations);
    const WebEndpoint served { false, LoopbackHttpServer::Host(), server.Port() };
    const WebEndpoint unserved = GetEndpoint(WebService::CloudSync);
    using Check = CCloudAccount::Check;
    struct Case {
        const char* what;
        const char* password;
        bool served;
        bool signedIn;
        Check check;
    };
    const Case cases[] = {
        { "the first password registers the account", kPassword, true, true, Check::Accepted },
        { "another password", "battery staple", true, false, Check::NotChecked },
        { "the first again", kPassword, true, true, Check::Accepted },
        { "no service to ask", "battery staple", false, true, Check::NotChecked },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRecursive(Folder());
        SetEndpoint(WebService::CloudSync, c.served ? served : unserved);
        answer.credential = c.password;
        RecordedMessageBoxes boxes;
        CCloudAccount account = Started();
        EXPECT_EQ(SignIn(account), c.signedIn);
        EXPECT_EQ(account.IsSignedIn(), c.signedIn);
        EXPECT_EQ(account.CredentialCheck(), c.check);
        EXPECT_EQ(FileExists(RememberedCredentialPath()), c.signedIn);
        ASSERT_EQ(boxes.boxes.size(), c.signedIn ? 0u : 1u);
        if (!c.signedIn) {
            EXPECT_EQ(boxes.boxes[0].title, "Cloud Account");
            EXPECT_EQ(boxes.boxes[0].text, CCloudAccount::kRefusedText);
        }
    }
    EXPECT_EQ(server.RequestsFor(StandinSyncService::kSignInPath).size(), 3u);

    // The password remembered in the last case, checked when asked.
    SetEndpoint(WebService::CloudSync, served);
    CCloudAccount next = Started();
    bool checked = false;
    next.CheckCredential([&checked] { checked = true; });
    ASSERT_TRUE(WaitUntil([&] { return checked; }));
    EXPECT_FALSE(next.IsSignedIn()) << "refused, and forgotten";
    EXPECT_FALSE(FileExists(RememberedCredentialPath()));
    SetEndpoint(WebService::CloudSync, unserved);
}

// A check asked for while one runs, the page's own or a sign-in's, waits
// for its end with the first caller: the page reopened meanwhile, or opened
// while a sync signs in, learns the outcome instead of staying on
// "Checking".
TEST_F(CloudAccountTest, ACheckAskedWhileOneRunsIsToldWhenItEnds)
{
    LoopbackHttpServer server;
    const StandinSyncService service(server, TestHome() + "/cloud", StandinSyncService::kQuickHashIterations);
    const WebEndpoint unserved = GetEndpoint(WebService::CloudSync);
    SetEndpoint(WebService::CloudSync, { false, LoopbackHttpServer::Host(), server.Port() });
    server.SetFault(StandinSyncService::kSignInPath, LoopbackHttpServer::Fault::Hold);
    using Check = CCloudAccount::Check;
    struct Case {
        const char* what;
        std::function<void(CCloudAccount& account, bool& ended)> start;
    };
    const Case cases[] = {
        { "a check of the remembered password",
            [](CCloudAccount& account, bool& ended) {
                ASSERT_TRUE(RememberCredential(kPassword));
                account.CheckCredential([&ended] { ended = true; });
            } },
        { "a sign-in checking the typed password",
            [](CCloudAccount& account, bool& ended) { account.SignIn({}, [&ended](bool) { ended = true; }); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRecursive(Folder());
        CCloudAccount account = Started();
        const std::size_t checksBefore = server.RequestsFor(StandinSyncService::kSignInPath).size();
        bool firstEnded = false;
        c.start(account, firstEnded);
        ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() == 1; }));
        ASSERT_EQ(account.CredentialCheck(), Check::Checking);
        std::vector<Check> seenByLater;
        for (int later = 0; later < 2; ++later)
            account.CheckCredential([&] { seenByLater.push_back(account.CredentialCheck()); });
        server.ReleaseHeld();
        ASSERT_TRUE(WaitUntil([&] { return firstEnded && seenByLater.size() == 2; }));
        EXPECT_EQ(seenByLater, std::vector<Check>(2, Check::Accepted));
        EXPECT_TRUE(account.IsSignedIn());
        EXPECT_EQ(server.RequestsFor(StandinSyncService::kSignInPath).size(), checksBefore + 1) << "one check asked";
    }
    SetEndpoint(WebService::CloudSync, unserved);
    DeleteRecursive(Folder());
}

} // namespace
