#pragma once

#include <string>

// What the autopilot sentence needs of the navigation target. The
// navigation of marks and routes fills it from its goto record at every
// update and hands it to CFeed_AutopilotRMB::Update.
struct CAutopilotTarget {
    const void* mark = nullptr; // identity of the target mark
    std::string name;
    double latitude = 0.0; // degrees
    double longitude = 0.0;
    double distance = 0.0; // metres
    double bearing = 0.0; // degrees, as the navigation gives it
    double crossTrackError = 0.0; // metres, positive right of the leg
    float towardsEast = 0.0f; // unit vector towards the target
    float towardsNorth = 0.0f;
};

// Writes one "$ECRMB" sentence for an autopilot at every update of the
// navigation target, while a connection listens to the raw-sentence
// channel: steer-to direction, cross-track error, waypoint, its position,
// distance and bearing, and the own ship's closing velocity. The arrival
// status is "A" once when the target changes to another, else "V".
class CFeed_AutopilotRMB {
public:
    // The program's autopilot feed.
    static CFeed_AutopilotRMB& Instance();

    // A navigation update; nullptr when there is no target.
    void Update(const CAutopilotTarget* target);

private:
    const void* m_lastTarget = nullptr;
    std::string m_waypointId;
};
