#include "overlays/marks/RouteSettings.h"

#include "core/settings/GlobalSettingsType.h"

#include <utility>

namespace {

// Settings page "Route Settings": no menu entries of its own, its dialog
// edits the settings of route times and route following.
class CRouteSettings final : public CGlobalSettingsType {
public:
    CRouteSettings()
        : CGlobalSettingsType("Route Settings", 31)
    { }

    void showDialog(VT_HWND window) override
    {
        if (dialog)
            dialog(window);
    }

    RouteSettingsDialogHandler dialog;
};

CRouteSettings g_page;

} // namespace

void SetRouteSettingsDialogHandler(RouteSettingsDialogHandler handler)
{
    g_page.dialog = std::move(handler);
}
