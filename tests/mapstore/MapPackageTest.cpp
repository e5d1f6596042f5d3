/*
 * Checks how a map package is read from its index and fetched over HTTP, with a loopback server
 * standing for the remote host. The tests share one layout: the index lies at a fixed path under
 * the test home, and the package's files belong beside it. A download test writes an index naming
 * the server's host, so the server has to exist first, and may put whole or damaged copies on the
 * device. It then runs the download and compares the result with the byte ranges requested, the
 * files left on disk or the messages shown.
 */
#include "PackageFixtures.h"

#include "mapstore/packages/MapPackageDownload.h"
#include "mapstore/packages/MapPackageIndex.h"
#include "platform/ReadOnlyFile.h"

#include <gtest/gtest.h>

#include <optional>

using namespace packagetest;
using ostrel::test::FileExists;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;

namespace {

std::string Local(const std::string& relative)
{
    return TestHome() + "/pkg/" + relative;
}

std::string IndexPath()
{
    return Local("set.vtpkg");
}

std::vector<std::string> RangesOf(const LoopbackHttpServer& server, const std::string& path)
{
    std::vector<std::string> ranges;
    for (const auto& request : server.RequestsFor(path))
        ranges.push_back(request.range);
    return ranges;
}

// The download's result once it has ended (nullopt while it runs).
std::optional<bool> Download(const std::string& indexPath)
{
    // Stays empty if the download never reports, so a caller comparing with true or false fails on
    // a timeout as well.
    std::optional<bool> result;
    int calls = 0;
    DownloadMapPackage(VT_HWND {}, indexPath, [&](bool ok) {
        result = ok;
        ++calls;
    });
    // The completion normally arrives through the event loop, which has to run here until it does.
    WaitUntil([&] { return result.has_value(); });
    // Late answers of aborted requests must not report again.
    WaitUntil([] { return false; }, 100);
    // At most one, not exactly one: a download that never ended has no call to count, and the
    // empty result already shows that.
    EXPECT_LE(calls, 1);
    return result;
}

// With blocks of 1,048,576 bytes this makes two full blocks and a last one of 402,848 bytes, so
// the tests cover a short final block too.
const QByteArray kLarge = PatternBytes(2'500'000);
const QByteArray kSmall = PatternBytes(10, 7);

TEST(MapPackageIndex, ReadersAndBlockSums)
{
    // The first file fills one block exactly and the second is one byte longer, which puts both
    // sides of the block boundary in one index.
    WriteIndex(IndexPath(), "host", "maps", "Alps",
        { { "a/x.vtc", PatternBytes(1'048'576) }, { "a/y.VTC", PatternBytes(1'048'577) }, { "b/z.vtc", kSmall },
            { "t.txt", kSmall } });
    MapPackageIndex index;
    ASSERT_TRUE(index.Read(IndexPath()));
    EXPECT_EQ(index.title, "Alps");
    EXPECT_EQ(index.ServerFolder(), "/maps/");
    EXPECT_EQ(index.files[0].blockSums.size(), 1u);
    ASSERT_EQ(index.files[1].blockSums.size(), 2u);
    // The second block holds a single byte, and the sum of one byte is that byte, so the expected
    // value needs no second implementation of the sum.
    EXPECT_EQ(index.files[1].blockSums[1], static_cast<std::uint8_t>(PatternBytes(1'048'577).back()));

    std::set<std::string> folders;
    // The extension is compared without regard to case: a/y.VTC counts as a chart, while t.txt is
    // left out.
    EXPECT_TRUE(CheckMapPackageFiles(IndexPath(), folders, "vtc"));
    EXPECT_EQ(folders, (std::set<std::string> { Local("a"), Local("b") }));
    std::vector<std::string> charts;
    EXPECT_TRUE(ReadMapPackageIndex(IndexPath(), charts, "vtc"));
    EXPECT_EQ(charts, (std::vector<std::string> { Local("a/x.vtc"), Local("a/y.VTC"), Local("b/z.vtc") }));
    std::string first;
    GetMapPackageFirstFile(IndexPath(), first);
    EXPECT_EQ(first, Local("a/x.vtc"));
    EXPECT_EQ(GetMapPackageTitle(IndexPath()), "Alps");
    // A good index yields the total size of its files, here 2,097,173 bytes, with t.txt included
    // because no extension filter applies.
    EXPECT_EQ(MapPackage::ReadIndex(IndexPath()), 1'048'576 + 1'048'577 + 10 + 10);
}

TEST(MapPackageIndex, RefusesWholeAnIndexThatCouldWriteOutsideItsFolder)
{
    const char* hostile[]
        = { "../evil.vtc", "a/../../evil.vtc", "/tmp/evil.vtc", "a//b.vtc", "a/./b.vtc", "a\\..\\evil.vtc", "", "a/" };
    for (const char* path : hostile) {
        // The bad path comes second, after a good one, so a reader that merely skipped bad entries
        // or kept the earlier ones would be caught.
        WriteIndex(IndexPath(), "host", "maps", "Bad", { { "fine.vtc", kSmall }, { path, kSmall } });
        EXPECT_EQ(MapPackage::ReadIndex(IndexPath()), -1) << path;
        std::vector<std::string> paths;
        EXPECT_FALSE(ReadMapPackageIndex(IndexPath(), paths, {})) << path;
    }
    Put(IndexPath(), "not an index at all");
    EXPECT_EQ(MapPackage::ReadIndex(IndexPath()), -1);
}

TEST(MapPackageDownload, FetchesEveryBlockOfMissingFiles)
{
    LoopbackHttpServer server;
    // The empty file has no block to request, so it exists afterwards only if the download creates
    // files apart from writing their blocks.
    const std::vector<PackageFile> files = { { "charts/a.vtc", kLarge }, { "empty.txt", {} }, { "b.dat", kSmall } };
    Serve(server, "/maps/", files);
    WriteIndex(IndexPath(), ServerHost(server), "maps", "Set", files);

    EXPECT_EQ(Download(IndexPath()), true);
    EXPECT_EQ(ReadFile(Local("charts/a.vtc")), kLarge.toStdString());
    EXPECT_TRUE(FileExists(Local("empty.txt")));
    EXPECT_EQ(ReadFile(Local("empty.txt")), "");
    EXPECT_EQ(ReadFile(Local("b.dat")), kSmall.toStdString());
    std::vector<std::string> ranges = RangesOf(server, "/maps/charts/a.vtc");
    // Blocks may be requested in any order. The ranges are inclusive at both ends, hence 2499999
    // for a file of 2,500,000 bytes.
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(
        ranges, (std::vector<std::string> { "bytes=0-1048575", "bytes=1048576-2097151", "bytes=2097152-2499999" }));
}

TEST(MapPackageDownload, AWholePackageOnTheDeviceNeedsNoRequest)
{
    LoopbackHttpServer server;
    const std::vector<PackageFile> files = { { "charts/a.vtc", kLarge }, { "b.dat", kSmall } };
    Serve(server, "/maps/", files);
    WriteIndex(IndexPath(), ServerHost(server), "maps", "Set", files);
    Put(Local("charts/a.vtc"), kLarge.toStdString());
    // The right ten bytes followed by 13 more: the block sum matches, but the length does not.
    Put(Local("b.dat"), kSmall.toStdString() + "longer before");

    std::optional<bool> result;
    DownloadMapPackage(VT_HWND {}, IndexPath(), [&](bool ok) { result = ok; });
    // There is no wait before this check: with nothing to fetch, the completion runs before
    // DownloadMapPackage returns.
    EXPECT_EQ(result, true) << "finished at once";
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(ReadFile(Local("b.dat")), kSmall.toStdString()) << "cut to the package's size";
}

TEST(MapPackageDownload, OneDamagedBlockIsTheOneRequest)
{
    LoopbackHttpServer server;
    const std::vector<PackageFile> files = { { "charts/a.vtc", kLarge } };
    Serve(server, "/maps/", files);
    // The folder is given with slashes here and without them elsewhere. Both forms must lead to
    // the same request path.
    WriteIndex(IndexPath(), ServerHost(server), "/maps/", "Set", files);
    std::string damaged = kLarge.toStdString();
    // Byte 1,500,000 lies in the second block, 1048576 to 2097151, so that range alone should be
    // requested.
    damaged[1'500'000] ^= 0x5A;
    Put(Local("charts/a.vtc"), damaged);

    EXPECT_EQ(Download(IndexPath()), true);
    EXPECT_EQ(RangesOf(server, "/maps/charts/a.vtc"), (std::vector<std::string> { "bytes=1048576-2097151" }));
    EXPECT_EQ(ReadFile(Local("charts/a.vtc")), kLarge.toStdString());
}

TEST(MapPackageDownload, WrongBytesAreNeverWrittenAndFail)
{
    LoopbackHttpServer server;
    const std::vector<PackageFile> files = { { "a.vtc", kLarge }, { "new.vtc", kSmall } };
    WriteIndex(IndexPath(), ServerHost(server), "maps", "Set", files);
    // The same length as the indexed file but other bytes, so only the block sum can tell that the
    // answer is wrong.
    server.AddFile("/maps/a.vtc", PatternBytes(kLarge.size(), 99));
    server.AddFile("/maps/new.vtc", kSmall);
    std::string damaged = kLarge.toStdString();
    // Damages the first block alone. The other two still match their sums and are not requested,
    // so every request counted below is for this block.
    damaged[10] ^= 0x5A;
    Put(Local("a.vtc"), damaged);
    ShownMessages messages;

    EXPECT_EQ(Download(IndexPath()), false);
    EXPECT_EQ(RangesOf(server, "/maps/a.vtc").size(), 4u) << "the block and three retries";
    EXPECT_EQ(ReadFile(Local("a.vtc")), damaged) << "a file on the device before stays, unchanged";
    // Four failed answers for one block still give the user a single message.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("damaged data for /maps/a.vtc"), std::string::npos) << messages.texts[0];
}

// A new edition of an installed file, whose first two blocks changed, with
// a reader holding the installed file open as a chart does. The update
// never writes the installed file in place: the reader goes on reading the
// old edition whole, and the path gives the new one once every block has
// arrived, or still the old one when a block cannot be had.
TEST(MapPackageDownload, AnUpdateReplacesAnInstalledFileWholeAndNeverWritesItInPlace)
{
    const QByteArray old = PatternBytes(2'500'000, 3);
    QByteArray edition = old;
    // Byte 10 is in the first block and byte 1,100,000 in the second. The third block is the same
    // in both editions.
    edition[10] = static_cast<char>(edition[10] ^ 0x5A);
    edition[1'100'000] = static_cast<char>(edition[1'100'000] ^ 0x5A);
    QByteArray damaged = edition;
    // Spoils the second block while the first still arrives intact, so the failing case has good
    // new data that must not reach the installed file.
    damaged[1'200'000] = static_cast<char>(damaged[1'200'000] ^ 0x5A);
    struct Case {
        const char* what;
        QByteArray served;
        bool updated;
    };
    const Case cases[] = {
        { "every block arrives", edition, true },
        { "the second block arrives damaged", damaged, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttpServer server;
        server.AddFile("/maps/a.vtc", c.served);
        WriteIndex(IndexPath(), ServerHost(server), "maps", "Set", { { "a.vtc", edition } });
        // Puts the old edition back for each case, because the first case leaves the new one at
        // this path.
        Put(Local("a.vtc"), old.toStdString());
        CReadOnlyFile reader;
        ASSERT_TRUE(reader.Open(Local("a.vtc")));
        ShownMessages messages;

        EXPECT_EQ(Download(IndexPath()), c.updated);
        std::string read(static_cast<std::size_t>(old.size()), '\0');
        // The handle was opened before the update, so it shows whether the old contents survived,
        // while the path below shows what a newly opened file gets.
        EXPECT_EQ(reader.Read(0, read.data(), read.size()), read.size());
        EXPECT_TRUE(read == old.toStdString()) << "the open file still reads the old edition whole";
        EXPECT_TRUE(ReadFile(Local("a.vtc")) == (c.updated ? edition : old).toStdString());
        // Holds for the failed update too, where the staging file has to be deleted and not
        // renamed.
        EXPECT_FALSE(FileExists(Local(".a.vtc.download"))) << "no staging file left";
    }
}

TEST(MapPackageDownload, AFailedFileCreatedByTheDownloadIsRemoved)
{
    LoopbackHttpServer server;
    const std::vector<PackageFile> files = { { "gone.vtc", kSmall } };
    WriteIndex(IndexPath(), ServerHost(server), "maps", "Set", files);
    server.AddFile("/maps/gone.vtc", kSmall);
    // The file is registered but answered as not found, so the failure comes from the server and
    // not from the index.
    server.SetFault("/maps/gone.vtc", LoopbackHttpServer::Fault::NotFound);

    EXPECT_EQ(Download(IndexPath()), false);
    EXPECT_FALSE(FileExists(Local("gone.vtc")));
}

TEST(MapPackageDownload, RefusesIndexesItCannotFollow)
{
    LoopbackHttpServer server;
    ShownMessages messages;
    struct Case {
        const char* what;
        std::vector<PackageFile> files;
        std::uint64_t totalSize;
    };
    const Case cases[] = {
        { "a path out of the folder", { { "ok.vtc", kSmall }, { "../evil.vtc", kSmall } }, 0 },
        { "a file larger than the package", { { "big.vtc", kLarge } }, 1000 },
    };
    for (const Case& c : cases) {
        WriteIndex(IndexPath(), ServerHost(server), "maps", "Bad", c.files, c.totalSize);
        // One collector serves both cases, so it is emptied to let the check below demand exactly
        // one message per case.
        messages.texts.clear();
        EXPECT_EQ(Download(IndexPath()), false) << c.what;
        EXPECT_EQ(messages.texts, (std::vector<std::string> { "Error opening VT Package: " + IndexPath() })) << c.what;
    }
    EXPECT_TRUE(server.Requests().empty());
    // This is where "../evil.vtc" would land when followed from the pkg folder.
    EXPECT_FALSE(FileExists(TestHome() + "/evil.vtc"));
    // This entry is valid and precedes the bad one, so its absence shows that no file is created
    // before the whole index has been checked.
    EXPECT_FALSE(FileExists(Local("ok.vtc")));
}

TEST(MapPackageDownload, AFolderWhereAFileBelongsIsKept)
{
    LoopbackHttpServer server;
    const std::vector<PackageFile> files = { { "b.dat", kSmall } };
    Serve(server, "/maps/", files);
    WriteIndex(IndexPath(), ServerHost(server), "maps", "Set", files);
    // Makes b.dat a folder with a file in it, at the very path where the package wants a file.
    Put(Local("b.dat/keep.txt"), "mine");
    ShownMessages messages;

    EXPECT_EQ(Download(IndexPath()), false);
    EXPECT_EQ(ReadFile(Local("b.dat/keep.txt")), "mine");
    EXPECT_TRUE(server.Requests().empty());
}

TEST(MapPackageDownload, CancelAbortsEveryRequestAndEndsAfterThem)
{
    LoopbackHttpServer server;
    const std::vector<PackageFile> files = { { "a.vtc", kLarge }, { "b.dat", kSmall } };
    Serve(server, "/maps/", files);
    // Held requests reach the server but get no answer, which keeps the download running until the
    // test cancels it.
    server.SetFault("/maps/a.vtc", LoopbackHttpServer::Fault::Hold);
    server.SetFault("/maps/b.dat", LoopbackHttpServer::Fault::Hold);
    WriteIndex(IndexPath(), ServerHost(server), "maps", "Set", files);
    std::optional<ProgressDialogRequest> dialog;
    SetShowProgressDialogHandler([&dialog](const ProgressDialogRequest& request) {
        dialog = request;
        return true;
    });
    std::optional<bool> result;
    DownloadMapPackage(VT_HWND {}, IndexPath(), [&](bool ok) { result = ok; });
    ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() == 4; })) << "three blocks of one file, one of the other";
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->title, "Downloading Set");

    // The flag is set before the callback, so code run by the callback already sees the download
    // as cancelled.
    dialog->data->cancelled = true;
    dialog->data->cancelCallback();
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);
    EXPECT_TRUE(dialog->data->finished);
    // A cancelled download ends with false like a failed one, but leaves no error text for the
    // dialog to show.
    EXPECT_EQ(dialog->data->errorText, "");
    EXPECT_FALSE(FileExists(Local("a.vtc"))) << "files the download created are removed";
    EXPECT_FALSE(FileExists(Local("b.dat")));
    dialog->onClosed();
    // The handler refers to a local variable of this test and must not stay installed after it.
    SetShowProgressDialogHandler({});
}

} // namespace
