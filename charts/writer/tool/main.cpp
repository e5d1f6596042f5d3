// ostrel-chartwriter: makes a chart file from an image.
//
//   ostrel-chartwriter [options] IMAGE OUTPUT.vtc
//     --box MIN_LAT MAX_LAT MIN_LON MAX_LON   area covered by the image (required)
//     --mercator                              cubic fit to a Mercator image (default: linear)
//     --kind smallest|rle|packed|huffman|enciphered   tile kind of a classic chart
//     --chunked                               a chunked chart and its ".vc3" chunk file
//     --server FILE                           also the server form of the chunk file
//     --name TEXT  --scale TEXT  --copyright TEXT  --map-type TEXT

#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace chartwriter;

namespace {

int Usage(const char* problem)
{
    std::fprintf(stderr, "ostrel-chartwriter: %s\n", problem);
    std::fprintf(stderr,
        "usage: ostrel-chartwriter --box MIN_LAT MAX_LAT MIN_LON MAX_LON [--mercator] [--kind KIND]\n"
        "       [--chunked] [--server FILE] [--name TEXT] [--scale TEXT] [--copyright TEXT] [--map-type TEXT]\n"
        "       IMAGE OUTPUT\n");
    return 2;
}

// Accepts the text only when strtod consumes all of it, so an empty argument and "12x" both fail.
// The value is overwritten even then.
bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// A dot counts only after the last slash: out/map.vtc becomes out/map.vc3, while charts.d/map has
// no extension to cut and becomes charts.d/map.vc3.
std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const std::size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, cut) + "." + extension;
}

} // namespace

// Returns 2 for a bad command line, 1 when the image cannot be read or an output cannot be
// written, and 0 on success. The arguments are all checked before the image is opened, so a usage
// error leaves no output behind.
int main(int argc, char** argv)
{
    const std::map<std::string, TileKind> kinds = { { "smallest", TileKind::Smallest }, { "rle", TileKind::RunLength },
        { "packed", TileKind::BitPacked }, { "huffman", TileKind::Huffman }, { "enciphered", TileKind::Enciphered } };
    ChartOptions options;
    LatLonBox box;
    bool haveBox = false;
    bool mercator = false;
    bool chunked = false;
    std::string serverPath;
    std::string files[2];
    int fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves the loop's i onto it, so that it is not
        // read again as an option or file name. It fails without moving when the option is the
        // last argument.
        const auto text = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--box") {
            // The count is tested first, so that the four reads stay inside argv.
            if (i + 4 >= argc || !ParseNumber(argv[i + 1], box.minLatitude)
                || !ParseNumber(argv[i + 2], box.maxLatitude) || !ParseNumber(argv[i + 3], box.minLongitude)
                || !ParseNumber(argv[i + 4], box.maxLongitude))
                return Usage("--box needs four numbers");
            i += 4;
            // Both spans must be positive. A box across the 180th meridian given as 170 to -170
            // fails here, and so does a NaN, which compares false.
            haveBox = box.maxLatitude > box.minLatitude && box.maxLongitude > box.minLongitude;
            if (!haveBox)
                return Usage("the box must have its minimum below its maximum");
        } else if (arg == "--mercator") {
            mercator = true;
        } else if (arg == "--chunked") {
            chunked = true;
        } else if (arg == "--kind") {
            std::string name;
            // The order matters: text() fills the name that is then looked up, and the lookup
            // keeps kinds.at from throwing below.
            if (!text(name) || !kinds.count(name))
                return Usage("--kind takes smallest, rle, packed, huffman or enciphered");
            options.kind = kinds.at(name);
        } else if (arg == "--server") {
            if (!text(serverPath))
                return Usage("--server needs a file name");
        } else if (arg == "--name" || arg == "--scale" || arg == "--copyright" || arg == "--map-type") {
            std::string& field = arg == "--name" ? options.name
                : arg == "--scale"               ? options.scale
                : arg == "--copyright"           ? options.copyright
                                                 : options.mapType;
            if (!text(field))
                return Usage("an option needs its text");
        } else if (!arg.empty() && arg[0] == '-') {
            // Reached only after the known options, so a file name that starts with a dash needs a
            // path in front, such as ./-map.png.
            return Usage(("unknown option " + arg).c_str());
        } else if (fileCount < 2) {
            files[fileCount++] = arg;
        } else {
            return Usage("too many file names");
        }
    }
    // Tested after the loop because options and file names may come in any order.
    if (fileCount != 2)
        return Usage("an image and an output file are needed");
    if (!haveBox)
        return Usage("--box is required");

    const QImage source(QString::fromStdString(files[0]));
    if (source.isNull()) {
        std::fprintf(stderr, "ostrel-chartwriter: cannot read the image %s\n", files[0].c_str());
        return 1;
    }
    const QuantisedImage image = QuantiseImage(source);
    // The box covers the source image; padding pixels extend it.
    LatLonBox padded = box;
    // The top and left edges stay put while the bottom and right ones move out in proportion to
    // the added pixels. An image of 1000 rows padded to 1024, with latitudes 50 to 60, gets 60 -
    // 10 * 1024 / 1000 = 49.76 as its minimum.
    padded.minLatitude = box.maxLatitude - (box.maxLatitude - box.minLatitude) * image.heightPixels / source.height();
    padded.maxLongitude = box.minLongitude + (box.maxLongitude - box.minLongitude) * image.widthPixels / source.width();
    options.polynomials = MakeChartPolynomials(
        padded, image.widthPixels, image.heightPixels, mercator ? Projection::Mercator : Projection::Linear);

    bool ok = false;
    if (chunked) {
        ChunkFileOptions chunkOptions;
        // The writes run in this order and the first failure stops the rest, while files already
        // written remain. An empty serverPath counts as done.
        ok = WriteFileBytes(files[1], ChunkedChartBytes(image, options))
            && WriteLocalChunkFile(ReplaceExtension(files[1], "vc3"), image, chunkOptions)
            && (serverPath.empty() || WriteFileBytes(serverPath, ServerChunkFileBytes(image, chunkOptions)));
    } else {
        ok = WriteFileBytes(files[1], ClassicChartBytes(image, options));
    }
    if (!ok) {
        std::fprintf(stderr, "ostrel-chartwriter: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf(
        "%s: %d x %d tiles, %d colours\n", files[1].c_str(), image.widthTiles, image.heightTiles, image.colours);
    return 0;
}
