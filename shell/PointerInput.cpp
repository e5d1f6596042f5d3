/*
 * Answers questions about the last pointer device and the Control key by asking the installed
 * handlers afresh each time; nothing is cached.
 */
#include "shell/PointerInput.h"

#include <utility>

namespace {

PointerInputHandler& Handler()
{
    static PointerInputHandler handler;
    return handler;
}

ControlKeyHandler& ControlHandler()
{
    static ControlKeyHandler handler;
    return handler;
}

bool LastInputIs(PointerInputKind kind)
{
    // Without a handler this is false for all three kinds, so a false IsTouchInput does not by
    // itself mean a mouse.
    return Handler() && Handler()() == kind;
}

} // namespace

void SetPointerInputHandler(PointerInputHandler handler)
{
    Handler() = std::move(handler);
}

bool IsTouchInput()
{
    return LastInputIs(PointerInputKind::Touch);
}

bool IsPenInput()
{
    return LastInputIs(PointerInputKind::Pen);
}

bool IsMouseInput()
{
    return LastInputIs(PointerInputKind::Mouse);
}

void SetControlKeyHandler(ControlKeyHandler handler)
{
    ControlHandler() = std::move(handler);
}

bool IsControlKeyHeld()
{
    return ControlHandler() && ControlHandler()();
}
