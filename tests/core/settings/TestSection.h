/*
 * Provides a settings section that the tests fill, mark, save and reload, with defaults that show
 * whether a load changed a value. The base class registers it by name, and its Transfer serves
 * both loading and saving.
 */
#pragma once

#include "core/settings/PersistantData.h"

#include <QColor>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A settings section with one key of every kind, for the settings tests.
class TestSection : public PersistantData {
public:
    explicit TestSection(std::string sectionName)
        : PersistantData(std::move(sectionName))
    { }

    void Transfer() override
    {
        TransferInt("count", count);
        TransferBool("enabled", enabled);
        TransferFloat("ratio", ratio);
        TransferDouble("scale", scale);
        TransferString("name", name);
        TransferStringVector("list", list);
        TransferStringSet("set", set);
        TransferColor("colour", colour);
        // bytes is an array member, so sizeof gives its full length of 3.
        TransferBytes("bytes", bytes, sizeof bytes);
    }

    std::int32_t count = 1;
    bool enabled = false;
    float ratio = 0.25f;
    double scale = 2.0;
    std::string name = "default";
    std::vector<std::string> list;
    std::set<std::string> set;
    QColor colour = Qt::blue;
    std::uint8_t bytes[3] = { 1, 2, 3 };
};
