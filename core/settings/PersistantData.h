#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class KeyValueFile;
class QColor;

// A settings section: the keys of one owner in the settings file, written as
// "<Section>:<key>". Owners declare a nested static section whose Transfer
// names each key once; the typed transfer operations then read or write the
// owner's variables, depending on whether the settings are being loaded or
// saved. Sections register themselves when constructed.
class PersistantData {
public:
    explicit PersistantData(std::string sectionName);
    virtual ~PersistantData();

    PersistantData(const PersistantData&) = delete;
    PersistantData& operator=(const PersistantData&) = delete;

    // Reads or writes every key of the section through the transfer operations.
    virtual void Transfer() = 0;

    const std::string& Name() const { return m_name; }
    bool IsChanged() const { return m_changed; }
    // Owners call this when one of their settings changed, then SaveAll.
    void MarkChanged() { m_changed = true; }

    // The registered sections, the last registered first.
    static PersistantData* First();
    PersistantData* Next() const { return m_next; }

    // Reads "<settingsName>.ini" from the data folder and then from the
    // documents folder (whose keys win) into every section.
    static void LoadAll(const std::string& settingsName);

    // Writes the changed sections into the data folder's settings file,
    // keeping every other key it holds. Does nothing before LoadAll. On
    // failure the changed flags stay set, so a later save retries, and
    // "The settings could not be saved" is logged and said in the status
    // line.
    static bool SaveAll();

    // The settings file in the data folder; empty before LoadAll.
    static std::string SettingsFilePath();

protected:
    // True while saving, false while loading.
    static bool IsWriting();

    void TransferInt(const char* key, std::int32_t& value);
    void TransferBool(const char* key, bool& value);
    void TransferFloat(const char* key, float& value);
    void TransferDouble(const char* key, double& value);
    void TransferString(const char* key, std::string& value);
    void TransferStringVector(const char* key, std::vector<std::string>& values);
    void TransferStringSet(const char* key, std::set<std::string>& values);
    void TransferColor(const char* key, QColor& colour);
    void TransferBytes(const char* key, void* bytes, int count);

private:
    std::string KeyText(const char* key) const;
    void TransferRawBytes(const char* key, void* bytes, int count);
    template <typename Real> void TransferReal(const char* key, Real& value);
    template <typename Container> void TransferStrings(const char* key, Container& values);

    PersistantData* m_next = nullptr;
    bool m_changed = false;
    std::string m_name;
};
