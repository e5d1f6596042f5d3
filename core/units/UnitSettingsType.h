#pragma once

#include "core/settings/GlobalSettingsType.h"
#include "core/units/Units.h"

// The "Units" settings page: its menu chooses the unit system, heights,
// the position format and the bearing reference.
class CUnits::CUnitSettingsType : public CGlobalSettingsType {
public:
    CUnitSettingsType();

    // Adds the "Units:..." entries under the prefix, the current choices
    // highlighted; returns true.
    bool addMenu(CMenuTree* menu, const std::string& prefix, VT_HWND window) override;
};
