#pragma once

#include "core/channels/Listener.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/items/GotoItems.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/marks/GotoMark.h"

#include <QColor>

#include <cstdint>

namespace NDisplayGoto {

// A block arrow from the own ship's direction of travel towards the
// navigation target: straight up when heading for it. Its colour tells the
// direction source: red for the compass, blue for the averaged course,
// green for the GPS course. Without a target or a direction it shows a
// faint grey arrow pointing up, repainted once when either goes. A new
// target shows at the next direction. Carries the navigation menu.
class Arrow final : public CDisplayView::CItemDraw,
                    public Listener<CDataGotoMark>,
                    public Listener<CDataSpeedDirection> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 26;
    // Until the first direction; fainter once the target or direction went.
    static inline const QColor kInitialColour { 128, 128, 128, 32 };
    static inline const QColor kNoDataColour { 128, 128, 128, 16 };

    Arrow(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);

    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
    // Keeps the direction towards the target for the next direction.
    void OnUpdate(CDataGotoMark& navigation) override;
    // Turns the arrow and repaints it.
    void OnUpdate(CDataSpeedDirection& motion) override;
    void Draw(QPainter& painter, double width, double height) override;

    const QColor& Colour() const { return m_colour; }

private:
    // Unit vector from the own ship towards the target (east, north).
    float m_targetEast = 0.0f;
    float m_targetNorth = 0.0f;
    bool m_targetValid = false;
    // The target direction across (to starboard) and along the direction of
    // travel.
    float m_arrowRight = 0.0f;
    float m_arrowAhead = 1.0f;
    QColor m_colour = kInitialColour;
};

class Arrow::CSettings final : public CKindSettings<Arrow> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

} // namespace NDisplayGoto
