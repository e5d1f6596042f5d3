// The program's position formats. They are constructed here, in this order,
// so that the registry (and the position-format menu) lists them in reverse:
// the UTM formats first, "Deg,Min" last.

#include "core/geo/IrishGridFormat.h"
#include "core/geo/LatLonFormat.h"
#include "core/geo/MgrsFormat.h"
#include "core/geo/NztmFormat.h"
#include "core/geo/OsgbFormat.h"
#include "core/geo/UtmFormat.h"

namespace {

CUnits::PosFmtDegMin g_degMin;
CUnits::PosFmtDegMinSec g_degMinSec;
CUnits::PosFmtDeg g_degrees;
CUnitsIrishGrid g_irishGrid;
CUnitsMGRS g_mgrs;
CUnitsNZTM g_nztm;
CUnitsOSGB g_osgb;
CUnitsPositionUTM84 g_utm;
CUnitsPositionUTM84bands g_utmBands;

} // namespace

CUnits::PositionFormatType* CUnits::DefaultPositionFormat()
{
    return &g_degMin;
}
