/*
 * Keeps the program's one highlight and publishes its changes. Setting and clearing both go
 * through Publish, which stores before it tells the listeners, so one that asks for the current
 * highlight already gets the new value.
 */
#include "overlays/base/LatLongHighlight.h"

#include "core/channels/Listener.h"

namespace {

CGlobalLatLongHighlight& Current()
{
    static CGlobalLatLongHighlight highlight;
    return highlight;
}

void Publish(const CGlobalLatLongHighlight& highlight)
{
    Current() = highlight;
    // Listeners get a copy: the record stays as published.
    CGlobalLatLongHighlight published = highlight;
    Listener<CGlobalLatLongHighlight>::Publish(published);
}

} // namespace

void PublishProfileCursor(double latitude, double longitude, const void* source)
{
    Publish({ latitude, longitude, source });
}

void ClearProfileCursor()
{
    // Empty braces take the member defaults, whose latitude makes IsSet false.
    Publish({});
}

const CGlobalLatLongHighlight& CurrentLatLongHighlight()
{
    return Current();
}
