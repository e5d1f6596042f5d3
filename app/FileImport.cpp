#include "app/FileImport.h"

#include "app/Startup.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "overlays/gpx/GpxReader.h"
#include "shell/MessageBoxes.h"

#include <QDebug>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Whether the file's first byte is '<', as for every XML document.
bool StartsLikeXml(const std::string& path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    return file && std::fgetc(file.get()) == '<';
}

bool IsGpxFile(const std::string& path)
{
    const std::string extension = ToLowerCopy(GetExtension(path));
    return extension == "gpx" || extension == "xml" || StartsLikeXml(path);
}

} // namespace

bool ImportFileOfAnyType(VT_HWND window, const std::string& path, CBounds& box)
{
    if (!IsGpxFile(path)) {
        qInfo("Not opened (only GPX files can be opened yet): %s", path.c_str());
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    GpxImportCounts counts;
    if (!ReadGpxFile(path, &box, &counts)) {
        qWarning("GPX import of %s failed", path.c_str());
        MessageBoxInfoStr(window, "GPX Import Failed", "Failed to import file: " + path);
        return false;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    qInfo("GPX import of %s: %d mark%s, %d route%s, %d track%s with %zu point%s in %.1f ms", path.c_str(), counts.marks,
        PluralSuffix(counts.marks), counts.routes, PluralSuffix(counts.routes), counts.tracks,
        PluralSuffix(counts.tracks), counts.trackPoints, PluralSuffix(static_cast<long long>(counts.trackPoints)),
        took.count());
    SaveUserData();
    return true;
}
