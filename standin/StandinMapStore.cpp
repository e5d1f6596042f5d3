/*
 * Answers catalogue and search requests from charts read out of a folder when the store is built,
 * and serves the folder's files through the given server. The scan comes first, because the
 * redirects for files beside a chart and the entries of a reply are both made from m_charts. A
 * posted body is decoded, sent through one of three filters over m_charts and encoded again; a
 * file request has its path decoded and checked before it becomes a ServedFile. The server's
 * handlers hold a pointer to the store, so it must neither move nor go while they can still be
 * called.
 */
#include "standin/StandinMapStore.h"

#include "charts/maplist/MapStoreFolder.h"
#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "core/files/PathUtils.h"
#include "platform/ReadOnlyFile.h"
#include "standin/ServedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace ostrel::standin {

namespace {

constexpr const char* kChunkFolder = "mapchunks";
constexpr const char* kRedirectSuffix = ".redir.txt";
constexpr const char* kProductFolderPrefix = "product-";
constexpr const char* kAssocRedirectPrefix = "/redir/";
constexpr const char* kChunkFileExtension = "vc3";

// The path as a client sends it, percent-encoded.
std::string EncodedPath(const std::string& path)
{
    // setPath takes the text as decoded, so a percent sign in a name is itself encoded;
    // "/redir/North Sea_txt.txt" becomes "/redir/North%20Sea_txt.txt".
    QUrl url;
    url.setPath(QString::fromStdString(path));
    return url.path(QUrl::FullyEncoded).toStdString();
}

// The first folder of a relative path, the path itself when it has none.
QString TopFolder(const QString& relativePath)
{
    return relativePath.section('/', 0, 0);
}

// The product of a chart under a folder "product-<n>" (the innermost), else 0.
std::int32_t ProductOf(const QStringList& folders)
{
    // Walked from the last folder up: "product-7/old/product-12" gives 12, while in
    // "product-7/product-x" the inner number does not parse and the search goes on to 7.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        bool ok = false;
        const int id = folder->startsWith(kProductFolderPrefix)
            ? folder->mid(static_cast<qsizetype>(std::strlen(kProductFolderPrefix))).toInt(&ok)
            : 0;
        if (ok)
            return id;
    }
    return 0;
}

// The chart's entry and box, false when the file is no chart.
bool ReadChart(const ServedFile& served, const QString& relativePath, StandinMapStore::Chart& chart)
{
    CReadOnlyFile file;
    // Opened by the descriptor's name, so that the header comes from the very file that was
    // checked, even if its path has been replaced since.
    if (!file.Open(served.OpenedName()) || file.Size() == 0)
        return false;
    const CChartHeader header = CChartHeader::Read(file);
    if (header.Check() != ChartProblem::None)
        return false;
    CChartGeoref georef;
    georef.Init(header);

    const double width = header.WidthPixels();
    const double height = header.HeightPixels();
    // Starts far outside any degree value, so the first corner sets all four bounds. Every corner
    // is converted because on a turned chart the extremes need not lie at the same two.
    chart.minLatitude = chart.minLongitude = 1e9;
    chart.maxLatitude = chart.maxLongitude = -1e9;
    for (const auto& [x, y] : { std::pair { 0.0, 0.0 }, { width, 0.0 }, { 0.0, height }, { width, height } }) {
        double latitude = 0;
        double longitude = 0;
        georef.PixelToLatLong(x, y, latitude, longitude);
        chart.minLatitude = std::min(chart.minLatitude, latitude);
        chart.maxLatitude = std::max(chart.maxLatitude, latitude);
        chart.minLongitude = std::min(chart.minLongitude, longitude);
        chart.maxLongitude = std::max(chart.maxLongitude, longitude);
    }

    // Without its file name, "product-7/north/a.vc3" gives the category "product-7|north" and
    // product 7; a chart at the top of the folder gets an empty category and product 0.
    QStringList folders = relativePath.split('/');
    folders.removeLast();
    chart.entry.name = header.WordString(kWordName);
    chart.entry.scale = static_cast<float>(georef.ScaleAt(width / 2, height / 2));
    chart.entry.category = folders.join('|').toStdString();
    // Begins with the prefix the constructor registers for file requests, so a client can ask for
    // the chart by this text.
    chart.entry.file = std::string("/") + kStoreFolderWord + "/" + relativePath.toStdString();
    chart.entry.productId = ProductOf(folders);
    chart.extensionString = header.ExtensionString();
    return true;
}

// An empty part is contained in every text, so an empty search lists every chart.
bool Contains(const std::string& text, const std::string& part)
{
    return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

} // namespace

// m_accounts is built from m_folder, so m_folder must stay declared before it in the class.
StandinMapStore::StandinMapStore(LoopbackHttpServer& server, std::string folder)
    : m_folder(QDir(QString::fromStdString(folder)).absolutePath().toStdString())
    , m_accounts(m_folder)
{
    ScanCharts();
    AddRedirects(server);
    AddAssocRedirects(server);
    server.AddPostHandler(
        kCataloguePath, [this](const LoopbackHttpServer::Request& request) { return Answer(request.body); });
    // The handlers below capture their prefix by value, since they outlive this constructor.
    const std::string storePrefix = std::string("/") + kStoreFolderWord + "/";
    server.ServeFiles(storePrefix, [this, storePrefix](const LoopbackHttpServer::Request& request) {
        return FileFor(storePrefix, m_folder, request.path);
    });
    const std::string chunkPrefix = std::string("/") + kChunkFolder + "/";
    // The chunk folder is the root of these requests, so a link in it that leads elsewhere in the
    // store is refused.
    server.ServeFiles(chunkPrefix, [this, chunkPrefix](const LoopbackHttpServer::Request& request) {
        return FileFor(chunkPrefix, m_folder + "/" + kChunkFolder, request.path);
    });
}

void StandinMapStore::ScanCharts()
{
    const QDir root(QString::fromStdString(m_folder));
    QStringList relativePaths;
    // Linked folders are not descended into without FollowSymlinks, so a link to a parent cannot
    // make the walk endless; linked files still come up and are left to ServedFile to judge.
    QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relativePath = root.relativeFilePath(files.next());
        const QString top = TopFolder(relativePath);
        if (top != kChunkFolder && top != AccountFolder::kName)
            relativePaths.push_back(relativePath);
    }
    // A directory is walked in no fixed order; sorting gives replies the same order on each run,
    // as the filters keep that of m_charts.
    relativePaths.sort();
    for (const QString& relativePath : relativePaths) {
        // Only what the store would serve is listed, as it would serve it.
        const ServedFile file = ServedFile::Open(m_folder, relativePath.toStdString(), m_accounts.Path());
        Chart chart;
        if (file.IsOpen() && ReadChart(file, relativePath, chart))
            m_charts.push_back(std::move(chart));
    }
}

void StandinMapStore::AddRedirects(LoopbackHttpServer& server) const
{
    const QDir chunks(QString::fromStdString(m_folder + "/" + kChunkFolder));
    // For "a.vc3" this adds "/mapchunks/a.vc3.redir.txt". Only files directly in the chunk folder
    // count, and a missing folder adds nothing.
    for (const QString& name : chunks.entryList({ QString("*.") + kChunkFileExtension }, QDir::Files)) {
        std::string path = "/";
        path += kChunkFolder;
        path += '/';
        path += name.toStdString();
        path += kRedirectSuffix;
        server.AddFile(path, "127.0.0.1\n");
    }
}

// For a chart "north/a.vc3" named "Bay" with "a.txt" beside it, "/redir/Bay_txt.txt" holds the
// address of "north/a.txt". The address is fixed here from BaseUrl(), so the server must know its
// own by now.
void StandinMapStore::AddAssocRedirects(LoopbackHttpServer& server)
{
    const QDir root(QString::fromStdString(m_folder));
    for (const Chart& chart : m_charts) {
        // Sections 0 and 1 are the empty text before the first slash and the store folder's word;
        // the rest is the path below m_folder.
        const QString chartPath = QString::fromStdString(chart.entry.file).section('/', 2);
        const QFileInfo chartFile(root.filePath(chartPath));
        const QStringList beside
            = chartFile.dir().entryList({ chartFile.completeBaseName() + ".*" }, QDir::Files, QDir::Name);
        for (const QString& name : beside) {
            const QString extension = QFileInfo(name).suffix();
            const std::string relative = root.relativeFilePath(chartFile.dir().filePath(name)).toStdString();
            // The chart's own chunk file is no associated file.
            if (name == chartFile.fileName() || extension.isEmpty() || extension == kChunkFileExtension
                || !ServedFile::Open(m_folder, relative, m_accounts.Path()).IsOpen())
                continue;
            const QByteArray address
                = QByteArray::fromStdString(server.BaseUrl() + "/" + kStoreFolderWord + "/" + relative + "\n");
            // An empty key is skipped, as charts without one would otherwise share a path such as
            // "/redir/_txt.txt".
            for (const std::string& key : { chart.entry.name, chart.extensionString }) {
                if (key.empty())
                    continue;
                const std::string path = kAssocRedirectPrefix + key + "_" + extension.toStdString() + ".txt";
                server.AddFile(path, address);
                server.AddFile(EncodedPath(path), address);
                m_assocRedirects.push_back(path);
            }
        }
    }
}

ServedFile StandinMapStore::FileFor(
    const std::string& prefix, const std::string& folder, const std::string& requestPath) const
{
    // Decoded before the check, so that "%2e%2e" is judged as "..". The prefix is cut off by
    // length alone, and the min keeps substr from throwing on a path shorter than it.
    const std::string path = QUrl::fromPercentEncoding(QByteArray::fromStdString(requestPath)).toStdString();
    const std::string relative = path.substr(std::min(prefix.size(), path.size()));
    // The account folder is refused here by name, and again in Open by its real path, which also
    // catches a link to it under another name.
    if (!IsPlainRelativePath(relative) || TopFolder(QString::fromStdString(relative)) == AccountFolder::kName)
        return {};
    return ServedFile::Open(folder, relative, m_accounts.Path());
}

LoopbackHttpServer::Response StandinMapStore::Answer(const QByteArray& body) const
{
    MapStoreRequest request;
    if (!ReadMapStoreRequest(body, request))
        return { 400, {} };
    MapStoreReply reply;
    // ReadMapStoreRequest refuses other codes, so whatever is no search is a catalogue request.
    if (request.code == kSearchRequest) {
        reply.entries = Matching(request.text);
    } else {
        // The products the account of the identity holds.
        reply.productIds = m_accounts.HeldProducts(request.text);
        // Covering reads the first position and must not be given an empty list.
        reply.entries = request.positions.empty() ? OfProducts(reply.productIds) : Covering(request.positions);
    }
    return { 200, WriteMapStoreReply(request.code, reply) };
}

std::vector<MapStoreEntry> StandinMapStore::Covering(const std::vector<MapStorePosition>& positions) const
{
    // The box the positions span: one point, or the corners of a view.
    double minLatitude = positions.front().latitude;
    double maxLatitude = minLatitude;
    double minLongitude = positions.front().longitude;
    double maxLongitude = minLongitude;
    for (const MapStorePosition& position : positions) {
        minLatitude = std::min(minLatitude, position.latitude);
        maxLatitude = std::max(maxLatitude, position.latitude);
        minLongitude = std::min(minLongitude, position.longitude);
        maxLongitude = std::max(maxLongitude, position.longitude);
    }
    std::vector<MapStoreEntry> entries;
    for (const Chart& chart : m_charts) {
        // Two boxes meet when they overlap on both axes, and touching edges count: a view of
        // latitudes 50 to 52 meets a chart of 52 to 54, since 52 <= 52 and 50 <= 54.
        if (chart.minLatitude <= maxLatitude && minLatitude <= chart.maxLatitude && chart.minLongitude <= maxLongitude
            && minLongitude <= chart.maxLongitude)
            entries.push_back(chart.entry);
    }
    return entries;
}

std::vector<MapStoreEntry> StandinMapStore::OfProducts(const std::vector<std::int32_t>& productIds) const
{
    std::vector<MapStoreEntry> entries;
    for (const Chart& chart : m_charts) {
        // Going by chart lists each once, even when an id is repeated; no ids give no entries.
        if (std::find(productIds.begin(), productIds.end(), chart.entry.productId) != productIds.end())
            entries.push_back(chart.entry);
    }
    return entries;
}

std::vector<MapStoreEntry> StandinMapStore::Matching(const std::string& text) const
{
    std::vector<MapStoreEntry> entries;
    for (const Chart& chart : m_charts) {
        // The category holds the folder names, so searching "product-7" also finds charts by their
        // folder.
        if (Contains(chart.entry.name, text) || Contains(chart.entry.category, text))
            entries.push_back(chart.entry);
    }
    return entries;
}

} // namespace ostrel::standin
