/*
 * Builds the units menu and carries out its choices. addMenu creates one entry for each choice and
 * marks the current ones; a chosen entry later calls its function, which changes the shared units
 * object and then calls CDefaultUnits::SaveAndPublish. That call comes last, so that it works on
 * the complete set of new values.
 */
#include "core/units/UnitSettingsType.h"

#include "core/units/DefaultUnits.h"
#include "core/units/PositionFormat.h"

#include "shell/ActionSheetMenu.h"

namespace {

CUnits::CUnitSettingsType g_unitSettings;

int Marked(bool current)
{
    return current ? Appearance::kCurrent : Appearance::kPlain;
}

// The context is the untyped pointer that addMenu gave the entry. This cast fits the entries made
// with &units, not those for position formats.
CUnits& UnitsOf(void* context)
{
    return *static_cast<CUnits*>(context);
}

void ChooseStatute(void* context)
{
    CUnits& units = UnitsOf(context);
    units.distanceUnit = CUnits::kMiles;
    units.smallDistanceUnit = CUnits::kFeet;
    units.speedUnit = CUnits::kMph;
    units.heightUnit = CUnits::kHeightFeet;
    units.temperatureUnit = CUnits::kFahrenheit;
    CDefaultUnits::SaveAndPublish();
}

// Leaves the height and temperature units as they were, unlike the statute and metric choices,
// which set all five units.
void ChooseNautical(void* context)
{
    CUnits& units = UnitsOf(context);
    units.distanceUnit = CUnits::kNauticalMiles;
    units.smallDistanceUnit = CUnits::kYards;
    units.speedUnit = CUnits::kKnots;
    CDefaultUnits::SaveAndPublish();
}

void ChooseMetric(void* context)
{
    CUnits& units = UnitsOf(context);
    units.distanceUnit = CUnits::kKilometres;
    units.smallDistanceUnit = CUnits::kMetres;
    units.speedUnit = CUnits::kKmh;
    units.heightUnit = CUnits::kHeightMetres;
    units.temperatureUnit = CUnits::kCelsius;
    CDefaultUnits::SaveAndPublish();
}

void ChoosePositionFormat(void* context)
{
    // Here the context is the chosen format, so the units object has to be reached through
    // g_units.
    g_units->positionFormat = static_cast<CUnits::PositionFormatType*>(context);
    CDefaultUnits::SaveAndPublish();
}

void ChooseTrueNorth(void* context)
{
    UnitsOf(context).bearingReference = CUnits::kTrueNorth;
    CDefaultUnits::SaveAndPublish();
}

// Recomputes the variation where and when it was last computed. Without
// such a place, or when the model cannot be read, bearings stay true until
// the next variation update finds the variation.
void ChooseMagnetic(void* context)
{
    CUnits& units = UnitsOf(context);
    units.bearingReference = CUnits::kMagnetic;
    // The place and time are copied before the fields are cleared. ComputeMagneticVariation fills
    // the fields again only when it succeeds, so after a failure ShowsMagneticBearings stays false
    // and the next UpdateMagneticVariation computes afresh however small the move.
    const double latitude = units.variationLatitude;
    const double longitude = units.variationLongitude;
    const double time = units.variationTime;
    units.variationLatitude = kNoCoordinate;
    units.variationLongitude = kNoCoordinate;
    units.variationTime = 0;
    if (IsValidCoordinate(latitude) && IsValidCoordinate(longitude))
        units.ComputeMagneticVariation(latitude, longitude, time);
    CDefaultUnits::SaveAndPublish();
}

} // namespace

CUnits::CUnitSettingsType::CUnitSettingsType()
    : CGlobalSettingsType("Units", 60)
{ }

bool CUnits::CUnitSettingsType::addMenu(CMenuTree* menu, const std::string& prefix, VT_HWND)
{
    CUnits& units = *g_units;
    // Entries hold plain pointers to their context, so the units object and the formats must
    // outlive the menu. The path is joined to the prefix at once and need not outlive the call.
    const auto add = [&](const char* path, bool current, CActionSheetItemVoid::Function action, void* context) {
        menu->AddItem(new CActionSheetItemVoid(prefix + path, Marked(current), action, context));
    };
    // The speed unit alone decides which system is marked: after Metric, choosing heights in feet
    // leaves Metric marked.
    add("Units:Statute", units.speedUnit == kMph, ChooseStatute, &units);
    add("Units:Nautical", units.speedUnit == kKnots, ChooseNautical, &units);
    add("Units:Metric", units.speedUnit == kKmh, ChooseMetric, &units);
    menu->AddFunc(prefix + "Units:Heights:Meters", Marked(units.heightUnit == kHeightMetres), [] {
        g_units->heightUnit = kHeightMetres;
        CDefaultUnits::SaveAndPublish();
    });
    menu->AddFunc(prefix + "Units:Heights:Feet", Marked(units.heightUnit == kHeightFeet), [] {
        g_units->heightUnit = kHeightFeet;
        CDefaultUnits::SaveAndPublish();
    });
    // Follows the registry order, so the format registered last comes first in the menu.
    for (PositionFormatType* format = PositionFormatType::First(); format; format = format->Next()) {
        const std::string path = "Units:Position format:" + format->Name();
        add(path.c_str(), format == units.positionFormat, ChoosePositionFormat, format);
    }
    add("Units:Bearings:True North", units.bearingReference == kTrueNorth, ChooseTrueNorth, &units);
    add("Units:Bearings:Magnetic", units.bearingReference == kMagnetic, ChooseMagnetic, &units);
    return true;
}
