#pragma once

#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <string>

// Space a download must leave free on the device, in bytes.
inline constexpr std::int64_t kSpareBytes = 1'000'000;

// Whether `needed` bytes would leave less than the spare of `free`; a free
// space below 1 (unknown, or none reported) never counts as short.
bool IsSpaceShort(std::int64_t needed, std::int64_t free);

// Asks "Not enough space" whether to go on: "<what> will take up <needed>,
// but the device has only <free> available." Yes runs `yes`, anything else
// `no`.
void AskToContinueWithoutSpace(VT_HWND owner, const std::string& what, std::int64_t needed, std::int64_t free,
    std::function<void()> yes, std::function<void()> no);
