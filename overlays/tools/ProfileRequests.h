#pragma once

#include <functional>

class COverlayRoute;
class COverlayTrack;

// The profiles the action sheets of routes and tracks open: a route's
// terrain, a track's altitude or speed along its length, shown in the
// profile item of the current page. The display views install the handlers
// at start-up; a sheet offers an entry only while its handler is installed.
//
// User-interface thread only.
struct ProfileRequestHandlers {
    std::function<void(COverlayRoute& route)> showElevation;
    std::function<void(COverlayTrack& track)> showAltitude;
    std::function<void(COverlayTrack& track)> showSpeed;
};
void SetProfileRequestHandlers(ProfileRequestHandlers handlers);
const ProfileRequestHandlers& ProfileRequests();
