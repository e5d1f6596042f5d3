/*
 * Lets the map list reach the package functions through an interface: a stateless adapter forwards
 * each call to the global function of the same name, and one shared instance is registered.
 */
#include "mapstore/packages/PackageServices.h"

#include "charts/maplist/MapPackageServices.h"
#include "mapstore/packages/MapPackageDownload.h"
#include "mapstore/packages/MapPackageIndex.h"

namespace {

class PackageServices : public IMapPackageServices {
public:
    // The leading :: matters in these methods: the bare name would find the member instead of the
    // global function.
    void DownloadMapPackage(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done) override
    {
        ::DownloadMapPackage(owner, indexPath, std::move(done));
    }

    bool CheckMapPackageFiles(
        const std::string& indexPath, std::set<std::string>& folders, const std::string& extension) override
    {
        return ::CheckMapPackageFiles(indexPath, folders, extension);
    }

    bool ReadMapPackageIndex(
        const std::string& indexPath, std::vector<std::string>& paths, const std::string& extension) override
    {
        return ::ReadMapPackageIndex(indexPath, paths, extension);
    }

    std::string GetMapPackageFirstFile(const std::string& indexPath) override
    {
        std::string path;
        ::GetMapPackageFirstFile(indexPath, path);
        return path;
    }
};

} // namespace

void InstallMapPackageServices()
{
    // Static because only its address is handed over, so the object must outlive this call.
    static PackageServices services;
    SetMapPackageServices(&services);
}
