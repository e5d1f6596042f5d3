#pragma once

#include "core/geo/LocalFrame.h"
#include "core/geo/NoValue.h"

class COverlayMark;
class COverlayRoute;

// The navigation state: the mark being steered for, alone (goto) or as a
// waypoint of the route being followed, with distance, bearing and the
// leg towards it. Positions are metres in the frame centred on the target
// (x east, y north). The mark manager publishes it on
// Listener<CDataGotoMark> at every fix while a target is set, and when
// navigation starts or ends.
class CDataGotoMark {
public:
    // A leg shorter than this has no direction.
    static constexpr double kMinimumLegLength = 5.0; // metres

    // Starts the leg at the position: its start in the target's frame, its
    // length and, for a leg longer than 5 m, its normal.
    void UpdateLegVector(double latitude, double longitude);

    // The bearing of the leg, whole degrees true: of the first leg when the
    // target is the first waypoint of the followed route, else from the
    // leg normal; false (999) without a leg.
    bool GetLegBearing(float& legBearing) const;

    // Seconds to the target at the own ship's velocity made good along the
    // leg; 0 without a fix, before one measured the distance, or below 0.1
    // kn towards the target.
    double GetTimeToGoVMG() const;
    // Seconds from the target to the end of the route at the own ship's
    // averaged speed; 0 without a fix or at 0.1 kn or less.
    double GetTimeToGo() const;
    // The component of a velocity (east, north) along the leg.
    float GetSpeedAlongLeg(float east, float north) const;

    bool HasTarget() const { return frame.IsSet(); }
    bool HasLeg() const { return legNormalX * legNormalX + legNormalY * legNormalY > 0.9f; }

    // Whether a fix has measured distance, cross track and the boat's place
    // for the target; until one has they are no reading.
    bool measured = false;
    COverlayMark* target = nullptr;
    COverlayRoute* route = nullptr; // the route being followed
    COverlayMark* next = nullptr; // the waypoint after the target
    float distance = 0.0f; // metres from the boat to the target, along the geodesic
    float bearing = kNoAngle; // whole degrees true from the boat to the target
    float crossTrack = 0.0f; // metres, positive right of the leg facing the target
    float distanceAfterTarget = 0.0f; // metres from the target to the end of the route
    double legStartX = 0.0; // start of the leg
    double legStartY = 0.0;
    double boatX = 0.0;
    double boatY = 0.0;
    CLocalFrame frame; // unset while there is no target
    float toTargetX = 0.0f; // unit vector from the boat to the target
    float toTargetY = 0.0f;
    float legNormalX = 0.0f; // leg direction turned 90 degrees clockwise; 0, 0 without a leg
    float legNormalY = 0.0f;
    float legLength = 0.0f; // metres from the leg start to the target
};
