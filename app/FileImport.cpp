#include "app/FileImport.h"

#include "app/Startup.h"
#include "app/VeltropeAppModel.h"
#include "charts/quickchart/ChartLayout.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "overlays/gpx/GpxReader.h"
#include "shell/MessageBoxes.h"

#include <QDebug>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

enum class FileKind { Chart, Gpx, Unknown };

// The first four bytes of a file, as many as it has; none when it cannot be
// read.
struct FileStart {
    unsigned char bytes[4] = {};
    std::size_t size = 0;
};

FileStart ReadFileStart(const std::string& path)
{
    FileStart start;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (file)
        start.size = std::fread(start.bytes, 1, sizeof start.bytes, file.get());
    return start;
}

// A chart is named ".vtc" or starts with the chart word; a GPX file is named
// ".gpx" or ".xml" or starts with '<', as every XML document does.
FileKind KindOf(const std::string& path)
{
    const std::string extension = ToLowerCopy(GetExtension(path));
    if (extension == "vtc")
        return FileKind::Chart;
    const FileStart start = ReadFileStart(path);
    const std::uint32_t word = start.bytes[0] | start.bytes[1] << 8 | start.bytes[2] << 16
        | static_cast<std::uint32_t>(start.bytes[3]) << 24;
    if (start.size == sizeof start.bytes && word == kChartMagic)
        return FileKind::Chart;
    if (extension == "gpx" || extension == "xml" || (start.size > 0 && start.bytes[0] == '<'))
        return FileKind::Gpx;
    return FileKind::Unknown;
}

// Reads the GPX file into the marks, routes and tracks and logs what it held,
// or that it could not be read.
bool ReadGpxFileLogged(const std::string& path, CBounds& box)
{
    const auto start = std::chrono::steady_clock::now();
    GpxImportCounts counts;
    if (!ReadGpxFile(path, &box, &counts)) {
        qWarning("GPX import of %s failed", path.c_str());
        return false;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    qInfo("GPX import of %s: %d mark%s, %d route%s, %d track%s with %zu point%s in %.1f ms", path.c_str(), counts.marks,
        PluralSuffix(counts.marks), counts.routes, PluralSuffix(counts.routes), counts.tracks,
        PluralSuffix(counts.tracks), counts.trackPoints, PluralSuffix(static_cast<long long>(counts.trackPoints)),
        took.count());
    return true;
}

bool ImportGpxFile(VT_HWND window, const std::string& path, CBounds& box)
{
    if (!ReadGpxFileLogged(path, box)) {
        MessageBoxInfoStr(window, "GPX Import Failed", "Failed to import file: " + path);
        return false;
    }
    SaveUserData();
    return true;
}

bool OpenChartFile(const std::string& path)
{
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(true);
    if (chart)
        chart->openMapFile(path);
    if (CVeltropeAppModel* model = CVeltropeAppModel::Instance())
        model->reopenAllMapsAfterDownload();
    return chart != nullptr;
}

} // namespace

bool ImportFileOfAnyType(VT_HWND window, const std::string& path, CBounds& box)
{
    switch (KindOf(path)) {
    case FileKind::Chart:
        return OpenChartFile(path);
    case FileKind::Gpx:
        return ImportGpxFile(window, path, box);
    case FileKind::Unknown:
        break;
    }
    qInfo("Not opened (only charts and GPX files can be opened yet): %s", path.c_str());
    return false;
}

bool ImportGpxFiles(const std::vector<std::string>& paths, CBounds& box)
{
    bool anyRead = false;
    for (const std::string& path : paths)
        anyRead = ReadGpxFileLogged(path, box) || anyRead;
    if (anyRead)
        SaveUserData();
    return anyRead;
}
