#pragma once

// Figures of a run of frame times.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchframes {

// The value below which the share (0 to 1) of the values lies, to the
// nearest one of them; 0 without values.
inline double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

inline double Median(const std::vector<double>& values)
{
    return Percentile(values, 0.5);
}

} // namespace benchframes
