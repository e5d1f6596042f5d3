/*
 * Keeps the two settings sections of the map list as objects of the whole run and hands out
 * references to their values. Transfer names each key once for both reading and writing. Callers
 * change the values in place and then call the matching save function, which marks the section
 * changed before everything is saved.
 */
#include "charts/maplist/MapListSettings.h"

#include "core/settings/PersistantData.h"

namespace {

class SelectMapTypesSection : public PersistantData {
public:
    SelectMapTypesSection()
        : PersistantData("CSelectMapTypes")
    {
        UseDefaultTypesWhenEmpty();
    }

    void Transfer() override
    {
        TransferStringSet("show", values.show);
        TransferBool("types_hint", values.typesHint);
        TransferInt("Tolvane_storage_option", values.storageOption);
        TransferString("Tolvane_external_folder", values.externalFolder);
        // Only after reading: a set the user has emptied is written empty and gets the defaults
        // when next read.
        if (!IsWriting())
            UseDefaultTypesWhenEmpty();
    }

    void UseDefaultTypesWhenEmpty()
    {
        if (values.show.empty())
            values.show = { "Topo", "4WD", "Basemap" };
    }

    SelectMapTypes values;
};

class SortedPointerSection : public PersistantData {
public:
    SortedPointerSection()
        : PersistantData("CChartOutline::CSortedPointer")
    { }

    void Transfer() override
    {
        TransferInt("sort_by", values.sortBy);
        TransferBool("reverse_sort", values.reverseSort);
    }

    MapListOrder values;
};

SelectMapTypesSection g_selectMapTypes;
SortedPointerSection g_sortedPointer;

} // namespace

SelectMapTypes& MapTypeSettings()
{
    return g_selectMapTypes.values;
}

MapListOrder& MapListOrderSettings()
{
    return g_sortedPointer.values;
}

void SaveMapTypeSettings()
{
    g_selectMapTypes.MarkChanged();
    PersistantData::SaveAll();
}

void SaveMapListOrderSettings()
{
    g_sortedPointer.MarkChanged();
    PersistantData::SaveAll();
}
