/*
 * Holds the one installed services pointer, without owning it, for the setter and getter to share.
 */
#include "charts/maplist/MapPackageServices.h"

namespace {

IMapPackageServices*& Installed()
{
    static IMapPackageServices* services = nullptr;
    return services;
}

} // namespace

void SetMapPackageServices(IMapPackageServices* services)
{
    Installed() = services;
}

IMapPackageServices* MapPackageServices()
{
    return Installed();
}
