#pragma once

#include "core/sync/RunSerial.h"
#include "displayviews/DisplayView.h"
#include "displayviews/ScreenInsets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDisplayViewArrangementSet;

// The pages made for one screen size and shape (an arrangement), one of them
// current. Sizes are in scaled units: hundredths of an inch of the screen.
//
// Stored as a page-set chunk (tag, page count, width, height, name) followed
// by one page chunk per page.
class CDisplayViewPageSet : public CSerializable {
public:
    static constexpr std::uint32_t kTag = 0x1D85823C;
    static constexpr std::int32_t kMaxPages = 100;

    explicit CDisplayViewPageSet(CDisplayViewArrangementSet* arrangementSet);
    ~CDisplayViewPageSet() override;

    CDisplayViewPageSet(const CDisplayViewPageSet&) = delete;
    CDisplayViewPageSet& operator=(const CDisplayViewPageSet&) = delete;

    bool Serialize(IOStream& stream) override;

    // The set's number in this run (RunSerial); never another set's.
    std::uint64_t Serial() const { return m_serial.Value(); }

    CDisplayViewArrangementSet* ArrangementSet() const { return m_arrangementSet; }
    void SetArrangementSet(CDisplayViewArrangementSet* arrangementSet) { m_arrangementSet = arrangementSet; }

    const std::vector<std::unique_ptr<CDisplayView>>& Pages() const { return m_pages; }

    // The current page; the first page becomes current when none is, and an
    // empty page (no grid yet) is made when the set has none.
    CDisplayView* GetCurrentPage();
    // The page after (before) the current one, wrapping around; it becomes
    // current.
    CDisplayView* NextPage();
    CDisplayView* PreviousPage();
    // Makes a page of this set current.
    void SetCurrentPage(CDisplayView* page);
    // A new empty page with the grid of the set's size, inserted after the
    // current page (at the end when there is none) and made current.
    CDisplayView* AddPage();
    // Appends a page made for this set (an imported one) and marks the set
    // modified.
    CDisplayView* AppendPage(std::unique_ptr<CDisplayView> page);
    // Inserts a page made for this set right after `after` (at the end when
    // that is not a page of this set) and marks the set modified.
    CDisplayView* InsertPageAfter(const CDisplayView* after, std::unique_ptr<CDisplayView> page);
    // Moves a page of this set `offset` places towards the back (negative:
    // the front) and marks it modified; false, nothing moved, when that
    // leaves the set or the page is not of this set.
    bool MovePage(const CDisplayView* page, int offset);
    // Deletes a page of this set and marks the set modified; when it was
    // current, the page after it (else the one before) becomes current.
    void RemovePage(const CDisplayView* page);
    bool HasPage(const CDisplayView* page) const;

    // The page whose signature best matches `signature`: one point for every
    // non-zero id it holds, five more when the first ids are equal; the
    // first page of the highest score wins, and none when all score 0.
    CDisplayView* FindPageBySignature(const CDisplayView::Signature& signature) const;
    // The first page with the same kinds at the same cells as `page`.
    CDisplayView* FindIdenticalPage(const CDisplayView& page) const;

    // The name, or the size as "%.1fcm w x %.1fcm h" (inches when the user's
    // distances are not metric).
    std::string GetName() const;

    // Gives the items of numbered kinds their numbers, largest first, page
    // by page.
    void NumberFlaggedItems();

    // Regrids every page for the set's size after it changed.
    void RegridAll();

    std::string name;
    std::uint32_t width = 640;
    std::uint32_t height = 320;
    // The page window's insets, copied when a shown page is resized or read.
    ScreenInsets insets;

    void MarkModified() { m_modified = true; }
    // Takes the set's own mark and those of its pages, clearing them; true
    // when any was set.
    bool TakeModified();

private:
    int CurrentIndex();
    std::vector<std::unique_ptr<CDisplayView>>::iterator FindPage(const CDisplayView* page);

    CDisplayViewArrangementSet* m_arrangementSet;
    std::vector<std::unique_ptr<CDisplayView>> m_pages;
    CDisplayView* m_current = nullptr;
    bool m_modified = false;
    RunSerial m_serial;
};

// Screen sizes are shown in centimetres when the user's distances are
// metric, else in inches.
bool ScreenSizesInCentimetres();
// The shown unit per scaled unit (hundredth of an inch).
double ShownUnitsPerScaledUnit(bool centimetres);
