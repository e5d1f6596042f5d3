#pragma once

#include <functional>

// Whether the last pointer input came from a touch screen, as the
// application shell's pointer-device filter saw it. False until the shell
// installs its query.

using TouchInputQuery = std::function<bool()>;

void SetTouchInputQuery(TouchInputQuery query);

bool IsTouchInput();
