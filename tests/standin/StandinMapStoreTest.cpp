/*
 * Checks a map store over real HTTP: requests are built byte by byte, sent to a loopback server
 * that the store answers on, and the replies are decoded field by field. RequestBytes writes the
 * client's side, ReplyReader and ReadReply turn the answer into a Reply, and the tests compare
 * that with the charts on disk or with small charts they write themselves. Files, redirects and
 * refusals are asked for by path through Exchange. Later tests point the chart endpoint at the
 * server and let the client's own chart classes do the fetching. In every test the server comes
 * before the store, whose constructor takes it.
 */
#include "standin/StandinMapStore.h"
#include "charts/maplist/ChartList.h"
#include "charts/quickchart/QuickChart.h"
#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"
#include "core/geo/GeoNameDatabase.h"
#include "core/web/Endpoints.h"
#include "tests/standin/HttpExchange.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

using ostrel::standin::AccountFolder;
using ostrel::standin::LoopbackHttpServer;
using ostrel::standin::StandinMapStore;
using ostrel::test::Answer;
using ostrel::test::Exchange;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;

namespace {

const std::string kDemo = OSTREL_DEMO_STORE;
// On the server "/Tolvane" stands for the store folder, so this chart lies at kDemo +
// "/Nautical/ijsselmeer-chunked.vtc" on disk. kChunkFile has no such prefix: appended to kDemo as
// it is, it gives the file.
const std::string kChunkedChart = "/Tolvane/Nautical/ijsselmeer-chunked.vtc";
const std::string kClassicChart = "/Tolvane/Nautical/ijsselmeer-store.vtc";
const std::string kChunkFile = "/mapchunks/ijsselmeer-chunked.vc3";

// ---- The client's side of the exchange, written here from the tables -----

class RequestBytes {
public:
    RequestBytes& Int32(std::int32_t value) { return Put(value); }
    RequestBytes& Double(double value) { return Put(value); }
    // A text goes out as its count of bytes, then 16 bits for each byte, so n bytes of text take 4
    // + 2n on the wire and an empty text is four zero bytes.
    RequestBytes& String(const std::string& text)
    {
        Int32(static_cast<std::int32_t>(text.size()));
        // The cast through signed char extends the sign whatever the platform's plain char is: the
        // byte C3 becomes FFC3 and goes out as "c3 ff", while 'Z' goes out as "5a 00".
        for (const char c : text)
            Put(static_cast<std::int16_t>(static_cast<signed char>(c)));
        return *this;
    }
    QByteArray bytes;

private:
    template <typename T> RequestBytes& Put(T value)
    {
        // The value's type alone sets how many bytes are written, so callers pass exact widths,
        // and the order is little-endian on any host.
        char raw[sizeof value];
        qToLittleEndian(value, raw);
        bytes.append(raw, sizeof raw);
        return *this;
    }
};

// Layout: 101, 5, the count of positions, latitude and longitude of each as doubles, then the
// identity. One position without an identity takes 12 + 16 + 4 = 32 bytes.
QByteArray CatalogueRequest(const std::vector<std::pair<double, double>>& positions, const std::string& identity = {})
{
    RequestBytes request;
    request.Int32(101).Int32(5).Int32(static_cast<std::int32_t>(positions.size()));
    for (const auto& [latitude, longitude] : positions)
        request.Double(latitude).Double(longitude);
    return request.String(identity).bytes;
}

// Starts like a catalogue request with no positions, but a count of ids and the ids come before
// the identity. With no ids and no identity it is 20 bytes, where CatalogueRequest({}) is 16, so
// the two are not interchangeable.
QByteArray ProductsRequest(const std::vector<std::int32_t>& ids, const std::string& identity = {})
{
    RequestBytes request;
    request.Int32(101).Int32(5).Int32(0).Int32(static_cast<std::int32_t>(ids.size()));
    for (const std::int32_t id : ids)
        request.Int32(id);
    return request.String(identity).bytes;
}

// Layout: 102, 5, the text, then two doubles left at zero. There is no identity at the end, unlike
// in the two requests above.
QByteArray SearchRequest(const std::string& text)
{
    return RequestBytes().Int32(102).Int32(5).String(text).Double(0).Double(0).bytes;
}

// One chart as the store lists it. ReadReply takes the fields off the wire in the order they are
// declared here.
struct Entry {
    std::string name;
    // Nautical miles per pixel at the chart's centre.
    float scale = 0;
    // The folders between the store's root and the chart, joined with '|'; empty for a chart in
    // the root itself.
    std::string category;
    std::string file;
    // Taken from a "product-N" folder at the root; 0 for a chart that belongs to no product.
    std::int32_t productId = 0;
};

struct Reply {
    bool ok = false; // result 0, every field read, nothing left over
    // Stays empty for a search reply, which carries no such list.
    std::vector<std::int32_t> productIds;
    std::vector<Entry> entries;
};

// Reads a reply from front to back. A read past the end gives zero and clears m_ok for good, so a
// caller can read a whole reply without checks and ask Ok() once at the end. The bytes are held by
// reference and must outlive the reader.
class ReplyReader {
public:
    explicit ReplyReader(const QByteArray& bytes)
        : m_bytes(bytes)
    { }
    std::int32_t Int32() { return Take<std::int32_t>(); }
    float Float()
    {
        // The four bytes are put in the host's order as an integer first and then copied into the
        // float, which keeps the bit pattern exact.
        const auto bits = Take<std::uint32_t>();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string String()
    {
        const std::int32_t count = Int32();
        std::string text;
        // Stopping at the first failed read keeps a damaged count from running on; a negative
        // count gives an empty text. The mask undoes the sign extension of the request side: FFC3
        // becomes C3 again.
        for (std::int32_t i = 0; i < count && m_ok; ++i)
            text.push_back(static_cast<char>(Take<std::uint16_t>() & 0xFF));
        return text;
    }
    // True only when no read ran short and the last one ended exactly at the end, so surplus bytes
    // count as a fault too.
    bool Ok() const { return m_ok && m_offset == m_bytes.size(); }

private:
    template <typename T> T Take()
    {
        // Compared before the read, and the offset stays where it is on failure, so constData() is
        // never read beyond its end.
        if (m_bytes.size() - m_offset < static_cast<qsizetype>(sizeof(T))) {
            m_ok = false;
            return {};
        }
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_offset);
        m_offset += sizeof(T);
        return value;
    }
    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
    bool m_ok = true;
};

// Replies of these tests hold a few items; a count beyond is a fault.
constexpr std::int32_t kMostItems = 100;

// The caller must say which kind of reply this is, as nothing in the bytes is checked for it: a
// catalogue reply has a list of product ids after the result, a search reply goes straight to the
// entries. Empty ones are thus 16 and 12 bytes long.
Reply ReadReply(const QByteArray& bytes, bool catalogue)
{
    ReplyReader reader(bytes);
    Reply reply;
    const std::int32_t result = reader.Int32();
    if (catalogue) {
        const std::int32_t ids = reader.Int32();
        // Capping the loop keeps a damaged count from filling memory. A reply that really holds
        // more than 100 items leaves bytes unread, so ok ends up false; a negative count reads
        // none.
        for (std::int32_t i = 0; i < std::min(ids, kMostItems); ++i)
            reply.productIds.push_back(reader.Int32());
    }
    const std::int32_t count = reader.Int32();
    for (std::int32_t i = 0; i < std::min(count, kMostItems); ++i) {
        Entry entry;
        entry.name = reader.String();
        entry.scale = reader.Float();
        entry.category = reader.String();
        entry.file = reader.String();
        entry.productId = reader.Int32();
        reply.entries.push_back(entry);
    }
    // Its value is not checked, but it has to be consumed, or Ok() would see four bytes left over.
    reader.Int32(); // trailer
    reply.ok = result == 0 && reader.Ok();
    return reply;
}

// Keeps the order of the reply, so comparing with a list of names checks the store's order as
// well.
std::vector<std::string> Names(const Reply& reply)
{
    std::vector<std::string> names;
    for (const Entry& entry : reply.entries)
        names.push_back(entry.name);
    return names;
}

// ---- HTTP --------------------------------------------------------------

Reply Ask(const LoopbackHttpServer& server, const QByteArray& request, bool catalogue = true)
{
    // `catalogue` must match the request that is sent: true for those starting with 101, false for
    // a search. A wrong status is recorded but the body is still parsed, so callers check
    // Reply::ok too.
    const Answer answer = Exchange(server, StandinMapStore::kCataloguePath, request);
    EXPECT_EQ(answer.status, 200);
    return ReadReply(answer.body, catalogue);
}

QByteArray FileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened fails the test here and then reads as empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

class DemoStore : public ::testing::Test {
protected:
    // Must stay declared before the store: members are built in this order and destroyed in
    // reverse, so the server is there for the store's whole life.
    LoopbackHttpServer server;
    StandinMapStore store { server, kDemo };
};

} // namespace

TEST(StandinWire, TheHandBuiltRequestsOfTheTablesAreAnswered)
{
    LoopbackHttpServer server;
    const StandinMapStore store(server, kDemo);

    // (51.5, 0.0), where the store has nothing.
    const QByteArray greenwich = CatalogueRequest({ { 51.5, 0.0 } });
    // The doubles show the byte order: 51.5 is 4049C00000000000 in hex and is sent from its low
    // end, as "00 00 00 00 00 c0 49 40".
    EXPECT_EQ(greenwich.toHex(' '),
        "65 00 00 00 05 00 00 00 01 00 00 00 00 00 00 00 00 c0 49 40 00 00 00 00 00 00 00 00 00 00 00 00");
    Answer answer = Exchange(server, StandinMapStore::kCataloguePath, greenwich);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, QByteArray(16, '\0')) << "result, no ids, no entries, trailer";

    const QByteArray zurich = SearchRequest("Z\xc3\xbcrich");
    // The name is 7 bytes in UTF-8, since its second letter takes two: 8 for the leading numbers,
    // 4 + 14 for the text and 16 for the two doubles make 42.
    ASSERT_EQ(zurich.size(), 42);
    // Offset 12 is the first character, after 102, 5 and the count; six bytes cover 'Z' and the
    // two halves of the next letter.
    EXPECT_EQ(zurich.mid(12, 6).toHex(' '), "5a 00 c3 ff bc ff");
    answer = Exchange(server, StandinMapStore::kCataloguePath, zurich);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, QByteArray(12, '\0')) << "result, no entries, trailer";

    // In turn: a request cut off after the latitude (12 + 8 bytes), one with a byte too many, one
    // that starts with 103 instead of 101 or 102, and a search that announces 100001 characters
    // and sends none. The third gives its length because it holds zero bytes, at which a plain
    // literal would end.
    for (const QByteArray& bad : { greenwich.left(20), greenwich + "x", QByteArray("\x67\0\0\0\5\0\0\0", 8),
             RequestBytes().Int32(102).Int32(5).Int32(100001).bytes }) {
        EXPECT_EQ(Exchange(server, StandinMapStore::kCataloguePath, bad).status, 400) << bad.toHex(' ').data();
    }
}

TEST_F(DemoStore, CataloguesTheChartsWhoseBoxMeetsThePositions)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> positions;
        std::vector<std::string> names;
    };
    const std::vector<std::string> both { "IJsselmeer Chunked", "IJsselmeer Store" };
    // The last two views bracket the charts' eastern edge: one that starts at 5.6 E still meets
    // both, one that starts at 5.7 E on latitudes 52.7 to 52.9 meets neither.
    const Case cases[] = {
        { "a point inside", { { 52.8, 5.3 } }, both },
        { "a point outside", { { 51.5, 0.0 } }, {} },
        { "a view around both", { { 52.0, 4.0 }, { 52.0, 7.0 }, { 54.0, 7.0 }, { 54.0, 4.0 } }, both },
        { "a view over a corner", { { 53.0, 5.6 }, { 53.0, 6.0 }, { 53.5, 6.0 }, { 53.5, 5.6 } }, both },
        { "a view beside them", { { 52.7, 5.7 }, { 52.7, 6.0 }, { 52.9, 6.0 }, { 52.9, 5.7 } }, {} },
    };
    for (const Case& c : cases) {
        const Reply reply = Ask(server, CatalogueRequest(c.positions));
        EXPECT_TRUE(reply.ok) << c.what;
        EXPECT_EQ(Names(reply), c.names) << c.what;
    }

    const Reply reply = Ask(server, CatalogueRequest({ { 52.8, 5.3 } }));
    // Stops the test here on a wrong count, as the entries are indexed below.
    ASSERT_EQ(reply.entries.size(), 2u);
    const Entry& chunked = reply.entries[0];
    EXPECT_EQ(chunked.category, "Nautical");
    EXPECT_EQ(chunked.file, kChunkedChart);
    EXPECT_EQ(chunked.productId, 0);
    EXPECT_TRUE(reply.productIds.empty());

    // The scale the chart shows at its centre pixel.
    CQuickChart* chart = CQuickChart::Acquire({}, kDemo + "/Nautical/ijsselmeer-store.vtc", {});
    ASSERT_TRUE(chart);
    // Compared exactly, not nearly: the scale travels as a 32-bit float, so the chart's own double
    // is narrowed the same way first.
    EXPECT_EQ(reply.entries[1].scale, static_cast<float>(chart->ScaleAt(chart->Width() / 2.0, chart->Height() / 2.0)));
    EXPECT_NEAR(chunked.scale, 0.0063, 0.0002) << "nautical miles per pixel";
    CQuickChart::Release(chart);
}

TEST_F(DemoStore, SearchesNamesAndCategoriesForTheText)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // "ijssel" shows that case is ignored, and "autic" that a part of a category is enough, since
    // it occurs in "Nautical" and in neither name.
    const Case cases[] = {
        { "Chunk", { "IJsselmeer Chunked" } },
        { "ijssel", { "IJsselmeer Chunked", "IJsselmeer Store" } },
        { "autic", { "IJsselmeer Chunked", "IJsselmeer Store" } },
        { "Store", { "IJsselmeer Store" } },
        { "Holland", {} },
    };
    for (const Case& c : cases) {
        const Reply reply = Ask(server, SearchRequest(c.text), false);
        EXPECT_TRUE(reply.ok) << c.text;
        EXPECT_EQ(Names(reply), c.names) << c.text;
    }
}

namespace {

// A chart of 64 x 64 pixels over 52-53 N, 5-6 E, its folder made.
bool WriteSmallChart(const std::string& path, const std::string& name)
{
    // One palette index for each pixel: 64 x 64 = 4096, all of them 2.
    const chartwriter::QuantisedImage image = chartwriter::ImageFromIndices(64, 64, std::vector<std::uint8_t>(4096, 2));
    chartwriter::ChartOptions options;
    options.name = name;
    options.polynomials = chartwriter::MakeChartPolynomials(
        { 52.0, 53.0, 5.0, 6.0 }, image.widthPixels, image.heightPixels, chartwriter::Projection::Linear);
    // The folder is made first, as the file goes into it. `path` needs a '/': without one, rfind
    // finds nothing and the whole path would be made as a folder.
    return QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))))
        && chartwriter::WriteFileBytes(path, chartwriter::ClassicChartBytes(image, options));
}

} // namespace

TEST(StandinMapStore, ChartsUnderProductFoldersBelongToThatProduct)
{
    const std::string folder = TestHome() + "/store";
    struct Chart {
        const char* path;
        const char* name;
    };
    // A "product-N" folder at the root gives its charts the id N, at any depth below it. The other
    // two charts belong to no product, one in nested folders and one in the root.
    const Chart charts[] = {
        { "product-3/Lakes/a.vtc", "Lake A" },
        { "product-7/b.vtc", "Bay B" },
        { "Nautical/Holland/c.vtc", "Coast C" },
        { "d.vtc", "Dunes D" },
    };
    for (const Chart& chart : charts)
        ASSERT_TRUE(WriteSmallChart(folder + "/" + chart.path, chart.name));
    // Lies beside the charts but is none, so it must not turn up in any of the lists below.
    ostrel::test::WriteFile(folder + "/Nautical/notes.txt", "no chart");

    // The products each account holds, as the store's owner granted them.
    const AccountFolder accounts(folder);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(accounts.Path())));
    ostrel::test::WriteFile(accounts.HeldProductsPath("lakes@example.org"), "3\n");
    ostrel::test::WriteFile(accounts.HeldProductsPath("both@example.org"), "7\nnot an id\n 3 \n-4\n");

    LoopbackHttpServer server;
    const StandinMapStore store(server, folder);

    Reply reply = Ask(server, ProductsRequest({}, "lakes@example.org"));
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.productIds, std::vector<std::int32_t> { 3 });
    ASSERT_EQ(Names(reply), std::vector<std::string> { "Lake A" });
    // The product folder stays part of the category, though its number is also given as productId.
    EXPECT_EQ(reply.entries[0].category, "product-3|Lakes");
    EXPECT_EQ(reply.entries[0].productId, 3);
    EXPECT_EQ(reply.entries[0].file, "/Tolvane/product-3/Lakes/a.vtc");

    // The identity decides, not the ids the request names.
    struct Case {
        const char* identity;
        std::vector<std::int32_t> asked;
        std::vector<std::int32_t> held;
        std::vector<std::string> names;
    };
    // The ids come back in the order of the account's file, 7 then 3, while the charts keep the
    // store's own order, Lake A before Bay B. Asking for 7 does not add it for an account that
    // holds 3, and an unknown or empty identity gets nothing.
    const Case cases[] = {
        { "both@example.org", {}, { 7, 3 }, { "Lake A", "Bay B" } },
        { "lakes@example.org", { 7 }, { 3 }, { "Lake A" } },
        { "nobody@example.org", { 3 }, {}, {} },
        { "", { 7, 3 }, {}, {} },
    };
    for (const Case& c : cases) {
        reply = Ask(server, ProductsRequest(c.asked, c.identity));
        EXPECT_EQ(reply.productIds, c.held) << c.identity;
        EXPECT_EQ(Names(reply), c.names) << c.identity;
    }

    // Asked for a place: every chart there, and the products held.
    reply = Ask(server, CatalogueRequest({ { 52.5, 5.5 } }, "both@example.org"));
    EXPECT_EQ(reply.productIds, (std::vector<std::int32_t> { 7, 3 }));
    // All four charts cover 52-53 N, 5-6 E, so the point lies in each of them. Charts without a
    // product come first, then those of the products held.
    ASSERT_EQ(Names(reply), (std::vector<std::string> { "Coast C", "Dunes D", "Lake A", "Bay B" }));
    EXPECT_EQ(reply.entries[0].category, "Nautical|Holland");
    EXPECT_EQ(reply.entries[0].productId, 0);
    EXPECT_EQ(reply.entries[1].category, "");
    EXPECT_EQ(reply.entries[3].productId, 7);
    EXPECT_TRUE(Ask(server, CatalogueRequest({ { 52.5, 5.5 } })).productIds.empty());
}

TEST(StandinMapStore, NeverServesTheAccountFolderInAnyForm)
{
    const std::string folder = TestHome() + "/private-store";
    const AccountFolder accounts(folder);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(accounts.Path() + "/inner")));
    const std::string account = accounts.AccountPath("skipper@example.org");
    const std::string name = account.substr(account.rfind('/') + 1);
    ostrel::test::WriteFile(account, "the skipper's records");
    ostrel::test::WriteFile(accounts.HeldProductsPath("skipper@example.org"), "3\n");
    ostrel::test::WriteFile(accounts.Path() + "/inner/file", "inner");
    ostrel::test::WriteFile(folder + "/readme.txt", "served");

    LoopbackHttpServer server;
    const StandinMapStore store(server, folder);
    // Shows that the store answers at all, so that the 404s below come from the folder asked for.
    EXPECT_EQ(Exchange(server, "/Tolvane/readme.txt").body, "served");
    // Has to give the name of the file that HeldProductsPath wrote above. Keep it in step with
    // AccountFolder's naming, because a name that does not exist gets 404 as well.
    const std::string productsName = name.substr(0, name.size() - 7) + "products";
    // The same folder spelt in several ways: %73%79%6E%63 decodes to "sync", %2F and %2f to a
    // slash, %2E%2E to "..", and the dot and double-slash forms come down to the same path once it
    // is normalised.
    for (const std::string& path : { "/Tolvane/sync/" + name, "/Tolvane/sync/" + productsName,
             "/Tolvane/%73ync/" + name, "/Tolvane/%73%79%6E%63/" + name, "/Tolvane/sync%2F" + name,
             "/Tolvane/sync%2f" + name, "/Tolvane/./sync/" + name, "/Tolvane//sync/" + name,
             "/Tolvane/x/../sync/" + name, "/Tolvane/x/%2E%2E/sync/" + name, std::string("/Tolvane/sync/inner/file"),
             std::string("/Tolvane/sync/"), std::string("/Tolvane/sync") }) {
        const Answer answer = Exchange(server, path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_FALSE(answer.body.contains("skipper") || answer.body.contains("inner")) << path;
    }
}

// A link inside the served folders is served only when it leads to a file
// inside them and outside the account folder; a chart behind a link that
// leads out is not catalogued either.
TEST(StandinMapStore, LinksThatLeadOutOfTheServedFoldersServeNothing)
{
    const std::string outside = TestHome() + "/outside";
    const std::string folder = TestHome() + "/linked-store";
    const AccountFolder accounts(folder);
    for (const std::string& made : { accounts.Path(), folder + "/Nautical", folder + "/mapchunks", outside })
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(made)));
    ostrel::test::WriteFile(accounts.Path() + "/secret.txt", "the skipper's records");
    ostrel::test::WriteFile(outside + "/elsewhere.txt", "a file elsewhere");
    ostrel::test::WriteFile(folder + "/readme.txt", "served");
    ASSERT_TRUE(WriteSmallChart(outside + "/far.vtc", "Far Away"));
    // A relative target counts from the folder the link is in, so "../sync" in Nautical is the
    // account folder. The targets cover that folder, a file in it, files outside the store, and
    // last a file inside that may be served.
    const std::pair<std::string, std::string> links[] = {
        { "Nautical/accounts", "../sync" },
        { "Nautical/secret.txt", "../sync/secret.txt" },
        { "Nautical/elsewhere.txt", outside + "/elsewhere.txt" },
        { "Nautical/far.vtc", outside + "/far.vtc" },
        { "Nautical/far.vtq", outside + "/elsewhere.txt" },
        { "mapchunks/far.vc3", outside + "/elsewhere.txt" },
        { "Nautical/readme.txt", "../readme.txt" },
    };
    for (const auto& [link, target] : links)
        ASSERT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(folder + "/" + link))) << link;

    LoopbackHttpServer server;
    const StandinMapStore store(server, folder);
    // The one chart within reach is behind a link that leads out, and so is the place file beside
    // it, which would otherwise call for a redirect.
    EXPECT_TRUE(store.Charts().empty());
    EXPECT_TRUE(store.AssocRedirects().empty());
    for (const char* path : { "/Tolvane/Nautical/accounts/secret.txt", "/Tolvane/Nautical/secret.txt",
             "/Tolvane/Nautical/elsewhere.txt", "/Tolvane/Nautical/far.vtc", "/mapchunks/far.vc3" }) {
        const Answer answer = Exchange(server, path);
        EXPECT_EQ(answer.status, 404) << path;
        // The refusal has a fixed text and repeats nothing of the path or of the link's target.
        EXPECT_TRUE(answer.body == "Not Found\n") << path;
    }
    EXPECT_EQ(Exchange(server, "/Tolvane/Nautical/readme.txt").body, "served") << "a link that stays inside";
}

TEST_F(DemoStore, ServesTheStoreFilesTheChunkFilesAndTheirRedirectsElseNotFound)
{
    const QByteArray classic = FileBytes(kDemo + "/Nautical/ijsselmeer-store.vtc");
    const QByteArray chunks = FileBytes(kDemo + kChunkFile);
    // Makes sure that the range up to byte 4999 asked for below lies wholly inside the file.
    ASSERT_GT(chunks.size(), 5000);
    EXPECT_EQ(chunks.mid(12, 8).toHex(' '), "04 00 00 00 05 00 00 00") << "4 x 5 chunks";
    struct Case {
        std::string path;
        QByteArray range;
        int status;
        QByteArray body;
    };
    // Both ends of a range are included: 0-3 is 4 bytes and 1000-4999 is 4000. The path with %2F
    // decodes to one that climbs a folder above the store. A redirect exists just for a chunk file
    // that does, and a chart's path without "/Tolvane" leads nowhere.
    const Case cases[] = {
        { kClassicChart, {}, 200, classic },
        { kChunkFile, "bytes=0-3", 206, chunks.left(4) },
        { kChunkFile, "bytes=1000-4999", 206, chunks.mid(1000, 4000) },
        { kChunkFile + ".redir.txt", {}, 200, "127.0.0.1\n" },
        { "/Tolvane/Nautical/missing.vtc", {}, 404, {} },
        { "/Tolvane/Nautical%2F..%2F..%2FCMakeCache.txt", {}, 404, {} },
        { "/mapchunks/missing.vc3", {}, 404, {} },
        { "/mapchunks/missing.vc3.redir.txt", {}, 404, {} },
        { "/Nautical/ijsselmeer-store.vtc", {}, 404, {} },
    };
    for (const Case& c : cases) {
        const Answer answer = Exchange(server, c.path, {}, c.range);
        EXPECT_EQ(answer.status, c.status) << c.path;
        if (c.status != 404) {
            EXPECT_TRUE(answer.body == c.body) << c.path << " " << c.range.data();
        }
    }
    // A well-formed request is not enough: the store answers it at its own path and not at another
    // one.
    EXPECT_EQ(Exchange(server, "/cgi-bin/other.cgi", CatalogueRequest({})).status, 404);
}

TEST_F(DemoStore, AChunkedChartFromTheStoreFindsItsChunkFileThroughTheRedirect)
{
    // Set before the chart is asked for its download path, so that the lookup goes to this server
    // and its port.
    SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() });
    const std::string local = TestHome() + "/ijsselmeer-chunked.vtc";
    // The copy leaves the chunk file behind, so the chart has to look for it over HTTP.
    // QFile::copy does not overwrite, so a file already at the target fails the test.
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(kDemo + "/Nautical/ijsselmeer-chunked.vtc"), QString::fromStdString(local)));
    CQuickChart* chart = CQuickChart::Acquire({}, local, {});
    ASSERT_TRUE(chart && chart->IsOpen());

    bool answered = false;
    ChartDownloadLocation location;
    // The answer may come only while WaitUntil runs the event loop, which serves this server too;
    // a wait that blocks the thread would hold up both sides.
    chart->GetRedirectedDownloadPath([&](const ChartDownloadLocation& found) {
        location = found;
        answered = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_FALSE(location.secure);
    EXPECT_EQ(location.host, "127.0.0.1");
    EXPECT_EQ(location.path, kChunkFile);
    EXPECT_EQ(location.port, server.Port());

    std::int64_t size = 0;
    chart->estimate_whole_map_size([&size](std::int64_t found) { size = found; });
    // Zero stands for "no answer yet", so a reported size of 0 would end in a timeout and not
    // pass.
    ASSERT_TRUE(WaitUntil([&size] { return size != 0; }));
    EXPECT_EQ(size, QFile(QString::fromStdString(kDemo + kChunkFile)).size());
    CQuickChart::Release(chart);
}

TEST_F(DemoStore, TheChunkedChartsPlaceFileArrivesThroughItsRedirect)
{
    SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() });
    EXPECT_EQ(store.AssocRedirects(), std::vector<std::string> { "/redir/IJsselmeer Chunked_vtq.txt" })
        << "the chart's own chunk file beside it is none";
    // The redirect is named after the chart, not its file, hence the %20 for the space. Its body
    // is a full URL and a line break, whereas the redirect of a chunk file holds a host alone.
    EXPECT_EQ(Exchange(server, "/redir/IJsselmeer%20Chunked_vtq.txt").body,
        QByteArray::fromStdString(server.BaseUrl() + "/Tolvane/Nautical/ijsselmeer-chunked.vtq\n"));
    for (const char* none : { "/redir/IJsselmeer%20Store_vtq.txt", "/redir/IJsselmeer%20Chunked_vtc.txt" })
        EXPECT_EQ(Exchange(server, none).status, 404) << none;

    // As Search on the chart asks for it.
    CChartList list;
    // An optional tells "not answered yet" from an answer with an empty path, which the check
    // after the wait rejects.
    std::optional<std::string> path;
    list.getAssocFile({}, "IJsselmeer Chunked", "vtq", [&path](const std::string& found) { path = found; });
    ASSERT_TRUE(WaitUntil([&path] { return path.has_value(); }));
    ASSERT_FALSE(path->empty());
    EXPECT_EQ(FileBytes(*path), FileBytes(kDemo + "/Nautical/ijsselmeer-chunked.vtq"));
    CGeoNameDatabase places;
    ASSERT_TRUE(places.Open(*path));
    GeoNameEntry harbour;
    places.FindNext(harbour, -1, "COMPAGNIESHAVEN");
    ASSERT_TRUE(harbour);
    // The tolerance of 0.001 degrees of latitude is about 110 m.
    EXPECT_NEAR(harbour.Latitude(), 52.708, 1e-3);
}

TEST(LoopbackHttpServer, ABusyPortIsAnErrorTheCallerSees)
{
    LoopbackHttpServer first;
    ASSERT_TRUE(first.IsListening());
    EXPECT_TRUE(first.ListenError().empty());
    // Asks for the very port that `first` still holds. The constructor does not report the clash
    // by itself: a caller has to look at IsListening() and ListenError().
    LoopbackHttpServer second(first.Port());
    EXPECT_FALSE(second.IsListening());
    EXPECT_NE(second.ListenError().find("port " + std::to_string(first.Port())), std::string::npos)
        << second.ListenError();
}

TEST(StandinMapStore, AFolderGivenRelativeToTheWorkingFolderServesItsCharts)
{
    const QString working = QDir::currentPath();
    const QFileInfo demo(QString::fromStdString(kDemo));
    // From the parent folder, the store's bare folder name is a valid relative path. kDemo must
    // not end in a slash, or fileName() would be empty.
    ASSERT_TRUE(QDir::setCurrent(demo.absolutePath()));
    LoopbackHttpServer server;
    const StandinMapStore store(server, demo.fileName().toStdString());
    // Changed back before the first request, so a store that looked up its relative folder only
    // when asked would find nothing. The working folder belongs to the whole process, so the tests
    // that follow need it restored too.
    QDir::setCurrent(working);

    EXPECT_EQ(store.Charts().size(), 2u);
    EXPECT_EQ(Names(Ask(server, SearchRequest("IJssel"), false)).size(), 2u)
        << "found after the working folder changed";
}
