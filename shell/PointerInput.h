#pragma once

#include <functional>

// The kind of device behind the last pointer press, for code below the user
// interface that behaves differently for touch (the chart view reads it).
// The application shell installs the handler that knows; without one every
// question is answered false.

enum class PointerInputKind {
    Mouse, // a mouse, or a touchpad
    Touch,
    Pen,
};

using PointerInputHandler = std::function<PointerInputKind()>;
void SetPointerInputHandler(PointerInputHandler handler);

bool IsTouchInput();
bool IsPenInput();
// Neither touch nor pen.
bool IsMouseInput();

// Whether the Control key is held, for mouse input that draws while it is.
// The application shell installs the handler that knows; without one it is
// not held.
using ControlKeyHandler = std::function<bool()>;
void SetControlKeyHandler(ControlKeyHandler handler);
bool IsControlKeyHeld();
