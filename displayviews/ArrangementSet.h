#pragma once

#include "core/settings/PersistantData.h"
#include "displayviews/DisplayView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDisplayViewPageSet;

// Every page set of the program, one of them current: the page layout. The
// application model owns one for the whole run, loads it at start-up and
// saves it on the way out.
//
// Files: "/page_layout.pstf" in the data folder (an object file with the
// type id kPageLayoutFileTypeId holding an arrangement-set chunk, then the
// page sets) and "/current_page.i5" (the 20 bytes of the signature of the
// page last shown). Layouts are exported and imported in the same format.
class CDisplayViewArrangementSet : public CSerializable {
public:
    static constexpr std::uint32_t kPageLayoutFileTypeId = 0x47F8FB82;
    static constexpr std::uint32_t kTag = 0x8D85923F;
    static constexpr std::uint32_t kMaxPageSets = 25;
    // Another page set must be this many units nearer than the current one.
    static constexpr std::int64_t kSwitchMargin = 20;

    // The settings section "CDisplayViewArrangementSet".
    class Persistant : public PersistantData {
    public:
        Persistant();
        void Transfer() override;
        // Set once the layout-editing hint has been shown.
        bool shownLayoutHint = false;
    };
    static Persistant& Section();

    CDisplayViewArrangementSet();
    ~CDisplayViewArrangementSet() override;

    CDisplayViewArrangementSet(const CDisplayViewArrangementSet&) = delete;
    CDisplayViewArrangementSet& operator=(const CDisplayViewArrangementSet&) = delete;

    bool Serialize(IOStream& stream) override;

    // Page sets.

    const std::vector<std::unique_ptr<CDisplayViewPageSet>>& PageSets() const { return m_pageSets; }
    // The current page set; the first becomes current when none is, and an
    // empty one is made when there is none.
    CDisplayViewPageSet* GetCurrentPageSet();
    // The current page set, or null; makes nothing.
    CDisplayViewPageSet* CurrentPageSet() const { return m_current; }

    // The page set nearest to a window of W x H scaled units (orientation
    // changes count double); the current one keeps its place unless another
    // is more than kSwitchMargin units nearer. A set of that size is made
    // when there is none; null when W x H < 1.
    CDisplayViewPageSet* SelectPageSetForSize(std::int64_t width, std::int64_t height);
    // Makes the page set for the size current, numbers its items and makes
    // current its page that best matches the saved signature.
    void SelectArrangement(std::int64_t width, std::int64_t height);
    // The same for a given page set; nothing without one.
    void SwitchToPageSet(CDisplayViewPageSet* pageSet);
    // A new page set of the current page window's size with one empty page,
    // made current; nothing while no page is shown.
    void NewPageSetForWindow();
    // Deletes a page set; the current one only when another is left, and the
    // set nearest the last window size then becomes current.
    void DeletePageSet(CDisplayViewPageSet* pageSet);
    // Moves the page sets to the end of this set's, emptying the list.
    void AdoptPageSets(std::vector<std::unique_ptr<CDisplayViewPageSet>>& pageSets);
    // Takes every page set out, leaving none current.
    std::vector<std::unique_ptr<CDisplayViewPageSet>> TakePageSets();
    // The page set of the serial (CDisplayViewPageSet::Serial) while it is
    // one of these; else null.
    CDisplayViewPageSet* FindPageSet(std::uint64_t serial) const;
    // Keeps the signature of the current page as the one to show again.
    void SaveCurrentSignature();
    // Deletes every page set.
    void Clear();

    // Converts window pixels to scaled units (hundredths of an inch).
    std::int64_t ToScaledUnits(double pixels) const;
    double Scale() const { return m_scale; }
    // The screen's physical dots per inch; unusable values count as 96.
    void SetScale(double physicalDpi);

    // The signature of the page to show after a size change or reload.
    CDisplayView::Signature savedSignature {};
    // Layout editing is on.
    bool arranging = false;
    // Turns layout editing on; the first time ever a hint offers the help
    // page about it, over the owner.
    void EditLayout(VT_HWND owner);

    // Files.

    // Reads "/current_page.i5" and "/page_layout.pstf"; a missing or
    // unreadable layout is replaced by the built-in default.
    void LoadAtStartup();
    // Writes the layout when anything was modified during the run, and
    // always "/current_page.i5". The result of writing the layout (true when
    // nothing needed writing); a failure is logged and said in the status
    // line.
    bool Save();
    // Writes the whole layout to a file of this format.
    bool SaveToFile(const std::string& path);
    // Writes a file of this format holding only the given page sets (an
    // exported or copied screen); the page sets stay where they are.
    static bool SavePageSetsToFile(const std::string& path, const std::vector<CDisplayViewPageSet*>& pageSets);
    // Replaces the page sets by those of a layout file, with or without its
    // type chunk; false, the page sets as they were, when neither reading
    // succeeds.
    bool ReadFromFile(const std::string& path);
    // Replaces the layout by a file's and selects the arrangement for the
    // window (pixels); with a window it is marked modified and saved (a
    // failed save says itself). A file that cannot be read whole changes
    // nothing and answers false.
    bool LoadLayout(const std::string& path, double windowWidth, double windowHeight);
    // Copies the layout file to "/page_layout.pstf.backup".
    bool SaveBackup();
    // Loads the backup, when there is one, and saves it as the layout;
    // else loads the layout file again. A file that cannot be read whole
    // changes nothing and answers false; a failed save says itself.
    bool RevertToSaved(double windowWidth, double windowHeight);
    // Replaces the layout by the built-in default and loads it; a layout
    // file that cannot be read is kept as "page_layout.pstf.unreadable".
    bool RestoreDefaultLayout(double windowWidth, double windowHeight);

    // The files in the data folder.
    static std::string LayoutPath();
    static std::string CurrentPagePath();

    void MarkModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }

private:
    CDisplayViewPageSet* AppendPageSet(std::uint32_t width, std::uint32_t height);
    bool WritePageSets(IOStream& stream);
    void ReadCurrentPageFile();
    void WriteCurrentPageFile();

    std::vector<std::unique_ptr<CDisplayViewPageSet>> m_pageSets;
    CDisplayViewPageSet* m_current = nullptr;
    bool m_modified = false;
    double m_scale = 96.0;
};
