#pragma once

#include "displayviews/DisplayWindow.h"

#include <string>

// The window of a wind dial: a needle on a rose turned so that the course
// axis points up, with the wind speed, the arc of recent wind directions,
// and the boat and the mast on the rose. Angles are degrees; 900 or more
// hides the boat or the mast.
class IWindDialWindow : public virtual CDisplayView::IWindow {
public:
    // Which wind the dial shows, written at its top.
    virtual void SetCaption(const std::string& caption) = 0;
    // Kept until the next needle.
    virtual void SetSpeedText(const std::string& speed) = 0;
    virtual void SetMast(float degrees) = 0;
    // The arc of recent directions in radians, clockwise from east as a
    // painter counts them (the rose's turn already applied); kept until the
    // next needle, shown while `to` exceeds `from`.
    virtual void SetRangeArc(float from, float to) = 0;
    // Moves the needle to the wind angle and shows what was kept.
    virtual void SetNeedle(float degrees) = 0;
    // Turns the rose to the axis, with the boat's heading on the turned rose.
    virtual void SetAxis(float axis, float boat) = 0;
};

// The labels, tick marks and top of a speedometer's scale.
struct SpeedometerScale {
    double labelStep = 1.0;
    double majorTickStep = 1.0;
    double top = 5.0;
};

// The window of a speedometer: a needle over a scale from 0 to its top, the
// range of recent speeds as an arc, and a caption. Speeds are in the user's
// unit.
class ISpeedometerWindow : public virtual CDisplayView::IWindow {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetScale(const SpeedometerScale& scale) = 0;
    // Shown while `maximum` is above 0.
    virtual void SetRange(float minimum, float maximum) = 0;
    virtual void SetSpeed(float speed) = 0;
};
