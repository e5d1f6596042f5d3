#include "instruments/ownship/OwnShipDialogs.h"

#include "instruments/ownship/OverlayGPSPosition.h"

namespace {

OdometerDialogHandler& OdometerHandler()
{
    static OdometerDialogHandler handler;
    return handler;
}

AltitudeDialogHandler& AltitudeHandler()
{
    static AltitudeDialogHandler handler;
    return handler;
}

} // namespace

void SetOdometerDialogHandler(OdometerDialogHandler handler)
{
    OdometerHandler() = std::move(handler);
}

void COverlayGPSPosition::ShowOdometerDialog(const std::string& name, VT_HWND window, OdometerNameDone done)
{
    if (OdometerHandler())
        OdometerHandler()(name, window, std::move(done));
}

void SetAltitudeDialogHandler(AltitudeDialogHandler handler)
{
    AltitudeHandler() = std::move(handler);
}

void ShowAltitudeDialog(VT_HWND window)
{
    if (AltitudeHandler())
        AltitudeHandler()(window);
}
