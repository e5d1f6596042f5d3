/*
 * Holds the program's one units record and moves it to and from its settings section. Transfer
 * serves both directions: it passes the values through the Transfer calls, and when reading it
 * then checks most of them before they reach the record.
 */
#include "core/units/DefaultUnits.h"

#include "core/channels/Listener.h"
#include "core/units/PositionFormat.h"

#include <cmath>

CUnits g_defaultUnits;
CUnits* const g_units = &g_defaultUnits;

namespace {

CDefaultUnits::Persistant g_section;

void KeepIfValid(std::int32_t read, std::int32_t& value, bool valid)
{
    if (valid)
        value = read;
}

} // namespace

CUnits& CDefaultUnits::Record()
{
    return g_defaultUnits;
}

CDefaultUnits::Persistant& CDefaultUnits::Section()
{
    return g_section;
}

void CDefaultUnits::SaveAndPublish()
{
    g_section.MarkChanged();
    PersistantData::SaveAll();
    Listener<CUnits>::Publish(g_defaultUnits);
}

CDefaultUnits::Persistant::Persistant()
    : PersistantData("CDefaultUnits")
{ }

void CDefaultUnits::Persistant::Transfer()
{
    CUnits& units = g_defaultUnits;
    // Locals start from the current units, so they are what gets written, and a value read can be
    // checked before it replaces one.
    std::int32_t distance = units.distanceUnit;
    std::int32_t speed = units.speedUnit;
    std::int32_t height = units.heightUnit;
    std::string format = units.positionFormat->Name();
    std::int32_t bearings = units.bearingReference;
    std::int32_t temperature = units.temperatureUnit;
    float variation = units.magneticVariation;

    TransferInt("units", distance);
    TransferInt("speed", speed);
    TransferInt("depth", height);
    TransferString("posnfmt", format);
    TransferInt("bearings", bearings);
    TransferInt("temperature", temperature);
    TransferFloat("magnetic_variation", variation);
    TransferDouble("bearing_lat", units.variationLatitude);
    TransferDouble("bearing_lon", units.variationLongitude);
    TransferDouble("bearing_time", units.variationTime);
    // The record is the source when writing, so nothing goes back into it.
    if (IsWriting())
        return;

    KeepIfValid(distance, units.distanceUnit, CUnits::IsDistanceUnit(distance));
    KeepIfValid(speed, units.speedUnit, CUnits::IsSpeedUnit(speed));
    KeepIfValid(height, units.heightUnit, CUnits::IsHeightUnit(height));
    KeepIfValid(bearings, units.bearingReference, bearings == CUnits::kTrueNorth || bearings == CUnits::kMagnetic);
    KeepIfValid(
        temperature, units.temperatureUnit, temperature == CUnits::kCelsius || temperature == CUnits::kFahrenheit);
    // A variation outside -180 to 180 degrees, or one that is not finite, leaves the current
    // value.
    if (std::isfinite(variation) && std::fabs(variation) <= 180.0f)
        units.magneticVariation = variation;
    units.positionFormat = FindPositionFormat(format);
    // Comes after the distance check, so it follows the unit actually kept, not a rejected index.
    units.smallDistanceUnit = CUnits::SmallDistanceUnitFor(units.distanceUnit);
}
