/*
 * Keeps one factory for tool items: CreateOverlayToolItem calls whichever was installed last, and
 * returns null while none is set.
 */
#include "overlays/base/OverlayToolItem.h"

#include <utility>

namespace {

OverlayToolItemFactory& Factory()
{
    static OverlayToolItemFactory factory;
    return factory;
}

} // namespace

void SetOverlayToolItemFactory(OverlayToolItemFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<IOverlayToolItem> CreateOverlayToolItem(VT_HWND window, COverlayTool& tool)
{
    return Factory() ? Factory()(window, tool) : nullptr;
}
