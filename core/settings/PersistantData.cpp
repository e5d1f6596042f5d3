/*
 * Loads and saves settings sections, which link themselves into a global list on construction.
 * LoadAll and SaveAll each build a KeyValueFile, publish it through g_store and call Transfer on
 * the sections; the typed transfer methods then copy to or from that store as g_writing says, so
 * one Transfer describes both directions. Outside those two calls the store is null and the
 * transfers leave values alone. LoadAll has to come first with a name, since SaveAll takes its
 * path from it and returns false without one. The shared state is plain globals without locking.
 */
#include "core/settings/PersistantData.h"

#include "core/registry/RegistryList.h"
#include "core/settings/KeyValueFile.h"
#include "core/text/ColourText.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/StatusText.h"

#include <QColor>
#include <QDebug>

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "settings store numbers in little-endian byte order");

namespace {

// The list head is constant-initialised, so sections may register from any
// static constructor.
PersistantData* g_firstSection = nullptr;

// Set only while LoadAll or SaveAll runs.
KeyValueFile* g_store = nullptr;
bool g_writing = false;

std::string g_settingsName;

// A damaged file must not make a list read spin through billions of items.
constexpr int kMaxListItems = 100000;

// What a failed save says in the status line.
constexpr const char* kSettingsWhat = "The settings";

// Publishes a store for one scope. The destructor withdraws it even when a section's Transfer
// throws, so g_store does not outlive the local store it points to.
class CurrentStore {
public:
    CurrentStore(KeyValueFile& store, bool writing)
    {
        g_store = &store;
        g_writing = writing;
    }
    ~CurrentStore()
    {
        g_store = nullptr;
        g_writing = false;
    }
    CurrentStore(const CurrentStore&) = delete;
    CurrentStore& operator=(const CurrentStore&) = delete;
};

} // namespace

PersistantData::PersistantData(std::string sectionName)
    : m_next(g_firstSection)
    , m_name(std::move(sectionName))
{
    // New sections go to the front, so they are visited in reverse order of construction.
    g_firstSection = this;
}

PersistantData::~PersistantData()
{
    registry::Unlink(g_firstSection, this, &PersistantData::m_next);
}

PersistantData* PersistantData::First()
{
    return g_firstSection;
}

std::string PersistantData::SettingsFilePath()
{
    if (g_settingsName.empty())
        return {};
    return GetAppDataPath() + "/" + g_settingsName + ".ini";
}

void PersistantData::LoadAll(const std::string& settingsName)
{
    g_settingsName = settingsName;
    KeyValueFile store;
    store.Load(SettingsFilePath());
    // Loaded second, so its entries replace those of the same key from the application data
    // folder. Either file may be missing; keys found in neither keep the sections' current values.
    store.Load(GetDocumentsPath() + "/" + settingsName + ".ini");

    const CurrentStore current(store, false);
    for (PersistantData* section = g_firstSection; section; section = section->m_next)
        section->Transfer();
}

bool PersistantData::SaveAll()
{
    if (g_settingsName.empty())
        return false;
    const std::string path = SettingsFilePath();
    KeyValueFile store;
    // The old file is read first because only changed sections are transferred below; the entries
    // of the others are carried over from it. A file that does not exist yet is fine, but one that
    // exists and cannot be opened stops the save, which would otherwise replace it without those
    // entries.
    if (!store.Load(path) && PathExists(path)) {
        qWarning().noquote() << "Settings not saved: cannot read" << QString::fromStdString(path);
        ReportSaveFailure(kSettingsWhat);
        return false;
    }

    const CurrentStore current(store, true);
    for (PersistantData* section = g_firstSection; section; section = section->m_next) {
        if (section->m_changed)
            section->Transfer();
    }
    if (!store.Save(path)) {
        qWarning().noquote() << "Settings not saved: cannot write" << QString::fromStdString(path);
        ReportSaveFailure(kSettingsWhat);
        return false;
    }
    // The marks are cleared only after the file was written, so a failed save leaves the sections
    // due for the next one.
    for (PersistantData* section = g_firstSection; section; section = section->m_next)
        section->m_changed = false;
    return true;
}

bool PersistantData::IsWriting()
{
    return g_writing;
}

std::string PersistantData::KeyText(const char* key) const
{
    return m_name + ":" + key;
}

void PersistantData::TransferInt(const char* key, std::int32_t& value)
{
    if (!g_store)
        return;
    if (g_writing)
        g_store->SetHexInt(KeyText(key), value);
    else
        value = g_store->GetInt(KeyText(key), value);
}

void PersistantData::TransferBool(const char* key, bool& value)
{
    if (!g_store)
        return;
    if (g_writing)
        g_store->SetInt(KeyText(key), value ? 1 : 0);
    else
        value = g_store->GetInt(KeyText(key), value ? 1 : 0) != 0;
}

// Uses g_store without a test, so callers check it first. When reading, a short or absent entry
// fills only the leading bytes and the rest keep their contents.
void PersistantData::TransferRawBytes(const char* key, void* bytes, int count)
{
    if (g_writing)
        g_store->SetBytes(KeyText(key), static_cast<const std::uint8_t*>(bytes), count);
    else
        g_store->GetBytes(KeyText(key), static_cast<std::uint8_t*>(bytes), count);
}

// Written as the value's bytes in hex; read from that form, or as a decimal
// number when the text holds a '.' (hand-edited files).
template <typename Real> void PersistantData::TransferReal(const char* key, Real& value)
{
    if (!g_store)
        return;
    const std::string keyText = KeyText(key);
    // Hex digits never include a '.', which is how the two forms are told apart. A whole number
    // typed by hand needs it too: "2.0" is read as 2, whereas "2" holds no complete hex pair and
    // leaves the value unchanged.
    if (!g_writing && g_store->GetString(keyText).find('.') != std::string::npos) {
        value = static_cast<Real>(g_store->GetDouble(keyText, value));
        return;
    }
    unsigned char bytes[sizeof(Real)];
    // The buffer starts as the current value, so copying it back after a read that found nothing
    // restores the same number. When writing, the float 1.0 is stored as "0000803f", lowest byte
    // first.
    std::memcpy(bytes, &value, sizeof bytes);
    TransferRawBytes(key, bytes, sizeof bytes);
    std::memcpy(&value, bytes, sizeof bytes);
}

void PersistantData::TransferFloat(const char* key, float& value)
{
    TransferReal(key, value);
}

void PersistantData::TransferDouble(const char* key, double& value)
{
    TransferReal(key, value);
}

void PersistantData::TransferString(const char* key, std::string& value)
{
    if (!g_store)
        return;
    const std::string keyText = KeyText(key);
    if (g_writing)
        g_store->SetString(keyText, value);
    else if (g_store->Has(keyText))
        value = g_store->GetString(keyText);
}

// The count under the key, then item i under "<key>[i]".
template <typename Container> void PersistantData::TransferStrings(const char* key, Container& values)
{
    if (!g_store)
        return;
    const std::string keyText = KeyText(key);
    if (g_writing) {
        // When a list shrinks, its former items stay in the store under their higher indexes, but
        // the new count keeps them from being read.
        g_store->SetInt(keyText, static_cast<int>(values.size()));
        int index = 0;
        for (const std::string& item : values)
            g_store->SetIndexedString(keyText, index++, item);
        return;
    }
    // Unlike the single values, a list without an entry is emptied: the count falls back to 0 and
    // the container is cleared.
    const int count = std::clamp(g_store->GetInt(keyText, 0), 0, kMaxListItems);
    values.clear();
    // Inserting at the end works for both containers: a vector appends, and a set takes the
    // position as a hint and drops duplicates. An empty item is not saved but still counts, so it
    // reads back as empty text at its index.
    for (int index = 0; index < count; ++index)
        values.insert(values.end(), g_store->GetIndexedString(keyText, index));
}

void PersistantData::TransferStringVector(const char* key, std::vector<std::string>& values)
{
    TransferStrings(key, values);
}

void PersistantData::TransferStringSet(const char* key, std::set<std::string>& values)
{
    TransferStrings(key, values);
}

void PersistantData::TransferColor(const char* key, QColor& colour)
{
    if (!g_store)
        return;
    const std::string keyText = KeyText(key);
    if (g_writing)
        g_store->SetString(keyText, FormatColourText(colour));
    else
        ParseColourText(g_store->GetString(keyText), colour);
}

void PersistantData::TransferBytes(const char* key, void* bytes, int count)
{
    if (g_store)
        TransferRawBytes(key, bytes, count);
}
