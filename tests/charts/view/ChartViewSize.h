#pragma once

namespace viewtest {

// The size of the chart view the gesture, journey and paint tests drive.
inline constexpr int kWidth = 400;
inline constexpr int kHeight = 300;

} // namespace viewtest
