/*
 * Gives chart objects default handlers that decline taps, presses, menus and selection, and passes
 * their changes on. NotifyChanged reaches the whole channel and Announce one listener; neither
 * changes a state that is already kDeleted.
 */
#include "overlays/base/OverlayObject.h"

#include "core/channels/Listener.h"

// Kind 6 gives the kind word 0x60000000, which Kind() shifts back; a kind above 15 would lose its
// upper bits.
COverlayObject::COverlayObject(std::uint32_t kind, std::uint32_t flagWord)
    : m_flagWord(flagWord)
    , m_kindWord(kind << 28)
{ }

COverlayObject::~COverlayObject()
{
    NotifyChanged(kDeleted);
}

bool COverlayObject::OnTap(IOverlayView&, const OverlayPointer&)
{
    return false;
}

bool COverlayObject::OnPress(IOverlayView&, const OverlayPointer&)
{
    return false;
}

void COverlayObject::OnRelease(IOverlayView&)
{ }

bool COverlayObject::OffersMenuAt(IOverlayView&, const OverlayPointer&)
{
    return false;
}

void COverlayObject::onMenuDown(VT_HWND)
{ }

bool COverlayObject::OnSelect(IOverlayView&)
{
    return false;
}

void COverlayObject::Announce(std::uint32_t state, Listener<COverlayObject>& listener)
{
    // A deleted object keeps its state but is still handed over, unlike in NotifyChanged.
    if (m_changeState != kDeleted)
        m_changeState = state;
    listener.OnUpdate(*this);
}

void COverlayObject::NotifyChanged(std::uint32_t state)
{
    if (m_changeState == kDeleted)
        return;
    m_changeState = state;
    Listener<COverlayObject>::Publish(*this);
}
