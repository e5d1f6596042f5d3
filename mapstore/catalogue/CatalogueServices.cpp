/*
 * Plugs COnlineMapList::FindBestFreeMap in as the chart views' free-map search.
 */
#include "mapstore/catalogue/CatalogueServices.h"

#include "charts/view/ChartViewServices.h"
#include "mapstore/catalogue/OnlineMapList.h"

void InstallFreeMapSearch()
{
    SetFreeMapSearch(&COnlineMapList::FindBestFreeMap);
}
