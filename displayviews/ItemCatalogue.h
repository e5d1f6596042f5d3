#pragma once

#include "core/serialization/Serializable.h"
#include "displayviews/DisplayView.h"

#include <cstdint>
#include <string>

// The catalogue of display-item kinds: one record per kind with its menu
// path (also its display name), type id and default placement. It feeds the
// kind menus, names kinds in page titles and marks the kinds whose items
// are numbered. The records form one list that runs from the last row of
// the table to the first; lookups and menus walk it from its front.
struct CItemMenuRecord {
    // Groups separated by ':', e.g. "Instruments:Axis:COG vs Axis".
    const char* path;
    std::uint32_t typeId;
    // Default layer of a new item, 1 to 9.
    std::int32_t layer;
    // Default size of a new item in pixels.
    std::int32_t width;
    std::int32_t height;
    // 1 for kinds whose items are numbered (set when such settings are made).
    std::uint32_t flag;

    // The next record of the list; null after the last.
    CItemMenuRecord* Next() const;
};

inline constexpr int kItemMenuRecordCount = 87;

// The front of the list.
CItemMenuRecord* FirstItemMenuRecord();

// The first record of the kind in list order; null when there is none.
CItemMenuRecord* FindItemMenuRecord(std::uint32_t typeId);

// The path of the settings' kind; empty when the kind has no record.
std::string FindItemMenuRecordName(const CDisplayView::CItemSettings& settings);

// The path of the kind, or "type-<id>" when it has no record.
std::string ItemKindName(std::uint32_t typeId);

// Marks the kind's record so that its items get numbers.
void MarkItemKindNumbered(std::uint32_t typeId);

// Registers the settings class of an item kind under its type id; every
// kind declares one as its settings' cType:
//   static inline const CItemKindType<CSettings> cType { 95 };
// A numbered kind marks its record each time it makes settings. Declare it
// in a class, not in a class template, whose static members exist only
// where they are used.
template <class Settings> class CItemKindType final : public CSerializable::Type {
public:
    enum class Numbering { None, Numbered };

    explicit CItemKindType(std::uint32_t typeId, Numbering numbering = Numbering::None)
        : Type(typeId)
        , m_numbered(numbering == Numbering::Numbered)
    { }

    CSerializable* CreateObject() const override
    {
        if (m_numbered)
            MarkItemKindNumbered(TypeId());
        return new Settings;
    }

private:
    const bool m_numbered;
};
