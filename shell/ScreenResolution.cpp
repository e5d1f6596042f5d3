/*
 * Replaces an unusable resolution by the default: 0, negative, NaN and infinity give 96, while 120
 * stays 120.
 */
#include "shell/ScreenResolution.h"

#include <cmath>

double UsablePhysicalDpi(double reportedDpi)
{
    return std::isfinite(reportedDpi) && reportedDpi > 0.0 ? reportedDpi : kDefaultPhysicalDpi;
}
