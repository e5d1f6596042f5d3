#pragma once

namespace ostrel::test {

// The place the mark, route and mark file tests put their objects around.
inline constexpr double kLat = 52.0;
inline constexpr double kLon = 4.0;

} // namespace ostrel::test
