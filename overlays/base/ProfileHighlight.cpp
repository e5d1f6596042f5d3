/*
 * Forwards highlight requests to one shared pair of handlers. Installing a pair replaces both
 * handlers at once, and a handler left empty turns its call into nothing.
 */
#include "overlays/base/ProfileHighlight.h"

#include <utility>

namespace {

ProfileHighlightHandlers& Handlers()
{
    static ProfileHighlightHandlers handlers;
    return handlers;
}

} // namespace

void SetProfileHighlightHandlers(ProfileHighlightHandlers handlers)
{
    Handlers() = std::move(handlers);
}

void SetProfileHighlight(const CSyncable& object, double distance, double totalLength)
{
    if (Handlers().set)
        Handlers().set(object, distance, totalLength);
}

void ClearProfileHighlight()
{
    if (Handlers().clear)
        Handlers().clear();
}
