#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <memory>
#include <string>

class COverlayTool;

// The floating item of a chart tool, over the chart window of its view: a
// label, a button that opens the edited object's action sheet and a handle
// that drags the object. Its button and handle call the tool back
// (COverlayTool::OpenActionSheet and COverlayTool::Drag, device pixels).
// Destroying it removes the item from the screen (the item itself goes
// later, out of the event that may be running on it).
//
// Positions are device-independent pixels of the chart window.
class IOverlayToolItem {
public:
    IOverlayToolItem() = default;
    virtual ~IOverlayToolItem() = default;
    IOverlayToolItem(const IOverlayToolItem&) = delete;
    IOverlayToolItem& operator=(const IOverlayToolItem&) = delete;

    // Sets the label; false when it was that already.
    virtual bool SetLabel(const std::string& label) = 0;
    virtual const std::string& Label() const = 0;
    // Shows the locked handle instead of the move handle.
    virtual void SetLocked(bool locked) = 0;
    // The user holds the move handle.
    virtual bool IsDragging() const = 0;
    virtual double Width() const = 0;
    // Moves the item's top-left corner and remembers it as the position the
    // handle's moves are measured from.
    virtual void MoveTo(double x, double y) = 0;
    // Device pixels per item pixel.
    virtual double DevicePixelRatio() const = 0;
};

// Makes the item of a tool in the chart window; null when the item cannot
// be made (no handler, the component failed to load): the tool then works
// without one.
using OverlayToolItemFactory = std::function<std::unique_ptr<IOverlayToolItem>(VT_HWND window, COverlayTool& tool)>;
void SetOverlayToolItemFactory(OverlayToolItemFactory factory);
std::unique_ptr<IOverlayToolItem> CreateOverlayToolItem(VT_HWND window, COverlayTool& tool);
