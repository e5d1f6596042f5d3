#pragma once

#include "displayviews/DisplayView.h"
#include "shell/ActionSheetMenu.h"

#include <cstdint>

struct CItemMenuRecord;

// The entries of the layout-editing menus, made by menus the page owns.

// An entry of the kind menu: choosing it gives the page an item of the
// record's kind (CDisplayView::ChooseKind).
class CActionSheetItemDV : public CMenuTree::CItem {
public:
    CActionSheetItemDV(const CItemMenuRecord& record, CDisplayView& page, bool current);

protected:
    void Run() override;

private:
    const CItemMenuRecord& m_record;
    CDisplayView& m_page;
};

// An entry of the "Layer" submenu: choosing it moves the page's selected
// item to the layer.
class CActionSheetLevelItem : public CActionSheetItem {
public:
    CActionSheetLevelItem(std::int32_t layer, CDisplayView& page, bool current);

protected:
    void Run() override;

private:
    std::int32_t m_layer;
    CDisplayView& m_page;
};
