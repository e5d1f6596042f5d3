/*
 * Turns settings and running work into flags and passes the system and display bits to a
 * replaceable backend. Nothing here watches the inputs, so a change takes effect at the next
 * UpdateKeepAwake.
 */
#include "platform/KeepAwake.h"

#include "platform/DBusKeepAwake.h"

namespace {

std::unique_ptr<KeepAwakeBackend>& Backend()
{
    static std::unique_ptr<KeepAwakeBackend> backend;
    return backend;
}

std::function<KeepAwakeInputs()>& InputSource()
{
    static std::function<KeepAwakeInputs()> source;
    return source;
}

} // namespace

std::uint32_t KeepAwakeFlags(const KeepAwakeInputs& inputs)
{
    std::uint32_t flags = KeepAwakeContinuous;
    if (inputs.screenKeepAlive)
        flags |= KeepAwakeSystem | KeepAwakeDisplay;
    // Recording in the background with the screen option off gives 0x80000001: the system stays
    // awake but the screen may go dark.
    if (inputs.downloadRunning || (inputs.recordInBackground && inputs.recordingTrack))
        flags |= KeepAwakeSystem;
    return flags;
}

void SetKeepAwakeBackend(std::unique_ptr<KeepAwakeBackend> backend)
{
    Backend() = std::move(backend);
}

void SetKeepAwakeInputSource(std::function<KeepAwakeInputs()> source)
{
    InputSource() = std::move(source);
}

std::uint32_t UpdateKeepAwake()
{
    const KeepAwakeInputs inputs = InputSource() ? InputSource()() : KeepAwakeInputs {};
    const std::uint32_t flags = KeepAwakeFlags(inputs);
    // Built only when none is set by now, so a backend installed earlier keeps D-Bus out of use.
    if (!Backend())
        Backend() = std::make_unique<DBusKeepAwake>();
    Backend()->Apply((flags & KeepAwakeSystem) != 0, (flags & KeepAwakeDisplay) != 0);
    return flags;
}
