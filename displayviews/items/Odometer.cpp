/*
 * Turns the own ship's running distance into a trip reading by one subtraction, done anew in
 * Refresh at each position update, so nothing is accumulated here. The menu actions change the
 * reference and the pause flag together and end in Changed, which redraws before it writes the
 * file. Construction and Rename go the other way, taking the state from the file of the current
 * name through ReadFile before Refresh shows it.
 */
#include "displayviews/items/Odometer.h"

#include "core/files/AtomicFileWriter.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/serialization/SerializableChunk.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "platform/Folders.h"
#include "shell/ActionSheetMenu.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace NDisplayGPS {

namespace {

// The own ship's travelled distance, metres.
double Travelled()
{
    return OwnShip().Odometer();
}

} // namespace

bool OdometerDisplay::CSettings::Serialize(IOStream& stream)
{
    // The order is the stored layout: the common settings first, then the name's chunk.
    if (!CItemSettings::Serialize(stream))
        return false;
    Chunk chunk(stream);
    return chunk.TransferString(name);
}

CDisplayView::CItem* OdometerDisplay::CSettings::CreateItem(CDisplayView::IWindow* pageWindow)
{
    return new OdometerDisplay(*this, pageWindow);
}

OdometerDisplay::OdometerDisplay(CSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow, true)
    , m_settings(settings)
{
    ReadFile();
    Refresh();
}

std::string OdometerDisplay::FilePath(const std::string& name)
{
    return GetAppDataPath() + "/" + SafeFileName(ToLowerCopy(name)) + ".odo";
}

void OdometerDisplay::OnUpdate(CDataGPSPosition&)
{
    Refresh();
}

void OdometerDisplay::Refresh()
{
    SetCaption(m_settings.name, {});
    double reading = m_reference;
    // A travelled distance below the reference reads as zero: 500 m against a reference of 2000 m
    // shows 0, not -1500 m.
    if (!m_paused)
        reading = std::max(Travelled() - m_reference, 0.0);
    std::string text;
    g_units->FormatDistanceWithUnit(static_cast<float>(reading), text);
    SetValue(m_paused ? "|" + text + "|" : text);
}

bool OdometerDisplay::ReadFile()
{
    std::vector<std::uint8_t> bytes;
    double reference = 0.0;
    if (ReadFileBytes(FilePath(m_settings.name), bytes) && bytes.size() == kFileSize) {
        std::uint64_t bits = 0;
        // Starting from the last byte leaves byte 0 lowest, which undoes the order WriteFile uses
        // whatever the machine's own byte order.
        for (int k = 7; k >= 0; --k)
            bits = (bits << 8) | bytes[static_cast<std::size_t>(k)];
        std::memcpy(&reference, &bits, sizeof reference);
        // The members are touched only after this check; a NaN would come through the subtraction
        // and std::max into the reading.
        if (std::isfinite(reference)) {
            m_reference = reference;
            m_paused = bytes[8] != 0;
            return true;
        }
    }
    m_reference = Travelled();
    WriteFile();
    return false;
}

bool OdometerDisplay::WriteFile() const
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &m_reference, sizeof bits);
    std::uint8_t bytes[kFileSize];
    for (std::size_t k = 0; k < 8; ++k)
        bytes[k] = static_cast<std::uint8_t>(bits >> (8 * k));
    bytes[8] = m_paused ? 1 : 0;
    AtomicFileWriter writer(FilePath(m_settings.name));
    return writer.Open() && writer.Write(bytes, sizeof bytes) && writer.Commit();
}

void OdometerDisplay::Changed()
{
    Refresh();
    WriteFile();
}

void OdometerDisplay::Reset()
{
    m_reference = Travelled();
    m_paused = false;
    Changed();
}

// The same subtraction as in Resume turns a start point into a reading and back, so this must run
// only on a running odometer. With a reference of 2000 m and 5000 m travelled, 3000 m is kept;
// resuming at 6000 m gives the reference 3000 m, which again reads 3000 m.
void OdometerDisplay::Pause()
{
    m_paused = true;
    m_reference = Travelled() - m_reference;
    Changed();
}

void OdometerDisplay::Resume()
{
    m_paused = false;
    m_reference = Travelled() - m_reference;
    Changed();
}

void OdometerDisplay::Rename(const std::string& entered)
{
    const std::string name = TrimmedCopy(entered);
    if (name.empty())
        return;
    // ReadFile finds the file by this name, so the name has to be stored first.
    m_settings.name = name;
    ReadFile();
    Refresh();
    MarkPageModified();
}

void OdometerDisplay::addMenus(CActionSheetMenu& menu, VT_HWND)
{
    // An action chosen after the odometer is gone finds a null pointer and does nothing.
    const WatchedPointer<OdometerDisplay> self(this, Life());
    const auto act = [self](void (OdometerDisplay::*action)()) {
        return [self, action] {
            if (OdometerDisplay* odometer = self.get())
                (odometer->*action)();
        };
    };
    menu.AddFunc("Reset Odometer", act(&OdometerDisplay::Reset));
    if (m_paused)
        menu.AddFunc("Resume Odometer", act(&OdometerDisplay::Resume));
    else
        menu.AddFunc("Pause Odometer", act(&OdometerDisplay::Pause));
}

void OdometerDisplay::addEditMenus(CActionSheetMenu& menu, VT_HWND window)
{
    if (!HasOdometerDialog())
        return;
    menu.AddFunc("Change Name", [self = WatchedPointer(this, Life()), window] {
        const OdometerDisplay* odometer = self.get();
        if (!odometer)
            return;
        COverlayGPSPosition::ShowOdometerDialog(odometer->m_settings.name, window, [self](const std::string& name) {
            if (OdometerDisplay* renamed = self.get())
                renamed->Rename(name);
        });
    });
}

} // namespace NDisplayGPS
