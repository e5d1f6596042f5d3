#pragma once

// The physical resolution of a screen in dots per inch, as page sizes are
// measured in hundredths of an inch. A reported value that is not finite
// and positive (no screen yet, a virtual display) counts as 96.
inline constexpr double kDefaultPhysicalDpi = 96.0;
double UsablePhysicalDpi(double reportedDpi);
