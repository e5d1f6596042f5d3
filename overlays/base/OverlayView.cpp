/*
 * Has COverlayTool drop its references to a view that is being destroyed.
 */
#include "overlays/base/OverlayView.h"

#include "overlays/base/OverlayTool.h"

IOverlayView::~IOverlayView()
{
    COverlayTool::ForgetView(*this);
}
