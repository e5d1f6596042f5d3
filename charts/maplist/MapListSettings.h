#pragma once

#include <cstdint>
#include <set>
#include <string>

// The settings of the installed-map list, section "CSelectMapTypes".
struct SelectMapTypes {
    std::set<std::string> show; // the map types shown; "Topo", "4WD" and "Basemap" when read empty
    bool typesHint = false;
    std::int32_t storageOption = 1;
    std::string externalFolder; // the external map store folder; empty for the internal one
};

// The order of the map list tree, section "CChartOutline::CSortedPointer".
struct MapListOrder {
    std::int32_t sortBy = 1; // 0 by name, 1 by scale, 2 by distance
    bool reverseSort = false;
};

SelectMapTypes& MapTypeSettings();
MapListOrder& MapListOrderSettings();

// Mark the section changed and save the settings file.
void SaveMapTypeSettings();
void SaveMapListOrderSettings();
