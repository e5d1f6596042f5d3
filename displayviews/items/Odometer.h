#pragma once

#include "displayviews/items/GpsItems.h"

#include <cstdint>
#include <string>

namespace NDisplayGPS {

// A named trip distance against the own ship's one travelled distance T:
// it keeps a reference, T when it last read zero, or while paused the
// frozen reading. Reference and pause live in "<name>.odo" in the data
// folder (the name lower-cased and made a safe file name), so odometers of
// the same name share them and they survive restarts. The file is 9 bytes:
// the reference in metres (little-endian double) and the pause flag; any
// other file, or a reference that is not finite, counts as missing and the
// odometer starts at zero. Written whole through a temporary file on every
// menu action.
//
// User-interface thread only.
class OdometerDisplay final : public CListeningText<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 118;
    static constexpr std::size_t kFileSize = 9;

    OdometerDisplay(CSettings& settings, CDisplayView::IWindow* pageWindow);

    // Follows T; the record itself is not read.
    void OnUpdate(CDataGPSPosition& fix) override;
    // "Reset Odometer", then "Pause Odometer" or "Resume Odometer".
    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
    // "Change Name", while the user interface has the name dialog.
    void addEditMenus(CActionSheetMenu& menu, VT_HWND window) override;

    // The menu actions; each shows the reading and writes the file.
    void Reset();
    void Pause();
    void Resume();
    // A name trimmed to nothing changes nothing; another one is stored, and
    // its file read or, without one, started at zero.
    void Rename(const std::string& entered);

    // The file of an odometer name.
    static std::string FilePath(const std::string& name);

    bool Paused() const { return m_paused; }

private:
    void Refresh();
    // False, with the odometer started at zero and the file written, when
    // the file is missing or not an odometer's.
    bool ReadFile();
    bool WriteFile() const;
    void Changed();

    CSettings& m_settings;
    double m_reference = 0.0; // metres
    bool m_paused = false;
};

// The common settings and the odometer's name, in a chunk of its own.
class OdometerDisplay::CSettings final : public CDisplayView::CItemSettings {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };

    bool Serialize(IOStream& stream) override;
    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;

    std::string name = "Odometer";
};

} // namespace NDisplayGPS
