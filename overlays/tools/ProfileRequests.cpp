/*
 * Keeps the profile handlers in one function-local static that the setter replaces as a whole and
 * the getter exposes as a const reference.
 */
#include "overlays/tools/ProfileRequests.h"

#include <utility>

namespace {

ProfileRequestHandlers& Handlers()
{
    static ProfileRequestHandlers handlers;
    return handlers;
}

} // namespace

void SetProfileRequestHandlers(ProfileRequestHandlers handlers)
{
    Handlers() = std::move(handlers);
}

const ProfileRequestHandlers& ProfileRequests()
{
    return Handlers();
}
