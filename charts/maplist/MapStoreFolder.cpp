/*
 * Works out the local paths of map-store files and redirect files, all under one store folder. The
 * folder is kept in a shared static that is filled on first use; the path functions ask for it on
 * each call, so they follow SetMapStoreFolder at once.
 */
#include "charts/maplist/MapStoreFolder.h"

#include "charts/maplist/MapListSettings.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "platform/Folders.h"
#include "platform/TextLines.h"

namespace {

std::string& StoreFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string GetMapStoreFolder()
{
    std::string& folder = StoreFolder();
    // Once filled, the folder no longer follows the external folder setting until it is replaced
    // or emptied.
    if (folder.empty()) {
        const std::string& external = MapTypeSettings().externalFolder;
        folder = !external.empty() && IsDirectory(external) ? external : GetAppDataPath(kStoreFolderWord);
    }
    return folder;
}

void SetMapStoreFolder(const std::string& folder)
{
    StoreFolder() = folder;
}

std::string GetStorePathFromUrl(const std::string& urlPath)
{
    const std::size_t word = urlPath.find(kStoreFolderWord);
    const std::string rest
        = word == std::string::npos ? urlPath : urlPath.substr(word + std::char_traits<char>::length(kStoreFolderWord));
    // "/Tolvane/us/a.vtc" leaves "/us/a.vtc" and passes; "/Tolvane2/a.vtc" leaves "2/a.vtc" and is
    // refused for its missing slash.
    if (rest.empty() || rest.front() != '/' || !IsPlainRelativePath(std::string_view(rest).substr(1)))
        return {};
    return GetMapStoreFolder() + rest;
}

bool MapPackageExists(const std::string& name)
{
    const std::string local = GetStorePathFromUrl(name);
    return !local.empty() && PathExists(local);
}

bool IsSameMapStorePath(const std::string& storePath, const std::string& localPath)
{
    const std::string marker = std::string("/") + kStoreFolderWord + "/";
    const std::size_t at = storePath.find(marker);
    if (at == std::string::npos || at + marker.size() == storePath.size())
        return false;
    // The part keeps its leading slash, so "/a.vtc" matches "/x/a.vtc" but not "/x/ba.vtc".
    const std::string_view part = std::string_view(storePath).substr(at + marker.size() - 1);
    return localPath.size() >= part.size() && localPath.compare(localPath.size() - part.size(), part.size(), part) == 0;
}

std::string RedirectFilePath(const std::string& mapKey, const std::string& extension)
{
    return GetMapStoreFolder() + "/redir/" + mapKey + "_" + extension + ".txt";
}

std::string DefaultRedirectFilePath(const std::string& extension)
{
    return GetMapStoreFolder() + "/redir/" + extension + ".default.txt";
}

std::string ReadDefaultAssocFile(const std::string& extension)
{
    // The extension becomes part of a file name, so it is checked before a path is built from it.
    if (!IsPlainFileName(extension))
        return {};
    std::string file = ReadFirstLine(DefaultRedirectFilePath(extension));
    if (file.empty())
        return {};
    if (!PathExists(file))
        file = GetMapStoreFolder() + "/" + file;
    return PathExists(file) ? file : std::string();
}
