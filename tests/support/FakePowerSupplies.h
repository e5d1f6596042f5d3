#pragma once

// A folder of power supplies laid out as the kernel lists them, which the
// battery reader is pointed at while it lives.

#include "platform/Battery.h"
#include "platform/FileSystem.h"
#include "tests/support/TestEnvironment.h"

#include <string>
#include <utility>

namespace ostrel::test {

class FakePowerSupplies {
public:
    FakePowerSupplies()
    {
        DeleteRecursive(m_root);
        CreateDirectoryRecursive(m_root);
        SetPowerSupplyRoot(m_root);
    }
    ~FakePowerSupplies() { SetPowerSupplyRoot(kPowerSupplyRoot); }

    FakePowerSupplies(const FakePowerSupplies&) = delete;
    FakePowerSupplies& operator=(const FakePowerSupplies&) = delete;

    // A supply folder with the files given; an empty text leaves a file out.
    void Add(const std::string& name, const std::string& type, const std::string& status = {},
        const std::string& capacity = {})
    {
        const std::string folder = m_root + "/" + name;
        CreateDirectoryRecursive(folder);
        const std::pair<const char*, const std::string&> files[] = {
            { "type", type },
            { "status", status },
            { "capacity", capacity },
        };
        for (const auto& [file, text] : files) {
            if (!text.empty())
                WriteFile(folder + "/" + file, text + "\n");
        }
    }

    const std::string& Root() const { return m_root; }

private:
    std::string m_root = TestHome() + "/power_supply";
};

} // namespace ostrel::test
