// The program's position formats. They are constructed here, in this order,
// so that the registry (and the position-format menu) lists them in reverse:
// the UTM formats first, "Deg,Min" last.

#include "core/units/IrishGridFormat.h"
#include "core/units/LatLonFormat.h"
#include "core/units/MgrsFormat.h"
#include "core/units/NztmFormat.h"
#include "core/units/OsgbFormat.h"
#include "core/units/UtmFormat.h"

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
