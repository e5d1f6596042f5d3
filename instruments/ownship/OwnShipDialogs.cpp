/*
 * Keeps one replaceable callback for each own-ship dialog and calls it when the dialog is
 * requested. Each callback sits in a function-local static built on first use, so a setter may run
 * while other source files are still initialising. A later setter call replaces the handler, and
 * an empty one uninstalls it.
 */
#include "instruments/ownship/OwnShipDialogs.h"

#include "core/settings/GlobalSettingsType.h"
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

GPSSetupDialogHandler& GPSSetupHandler()
{
    static GPSSetupDialogHandler handler;
    return handler;
}

} // namespace

class COverlayGPSPosition::SettingsType final : public CGlobalSettingsType {
public:
    SettingsType()
        : CGlobalSettingsType("GPS Setup", 20)
    { }

    void showDialog(VT_HWND window) override
    {
        if (GPSSetupHandler())
            GPSSetupHandler()(window);
    }
};

namespace {

// The page object is built before any handler need exist; showDialog looks the handler up at each
// call, so later installation still takes effect.
const COverlayGPSPosition::SettingsType g_gpsSetupPage;

} // namespace

void SetOdometerDialogHandler(OdometerDialogHandler handler)
{
    OdometerHandler() = std::move(handler);
}

bool HasOdometerDialog()
{
    return static_cast<bool>(OdometerHandler());
}

void COverlayGPSPosition::ShowOdometerDialog(const std::string& name, VT_HWND window, OdometerNameDone done)
{
    // Without a handler `done` is dropped uncalled, so a caller must not wait for it.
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

bool HasAltitudeDialog()
{
    return static_cast<bool>(AltitudeHandler());
}

void SetGPSSetupDialogHandler(GPSSetupDialogHandler handler)
{
    GPSSetupHandler() = std::move(handler);
}
