/*
 * Picks the largest unit the size reaches and divides as a double. The two functions differ at the
 * exact limits: 1024 gives "1.0KB" from FormatByteSize, but "1024Bytes" from FormatStorageSize,
 * which changes unit only above the limit.
 */
#include "core/text/ByteSizeText.h"

#include "core/text/StringUtils.h"

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB * 1024;
constexpr std::int64_t kGiB = kMiB * 1024;

} // namespace

std::string FormatByteSize(std::int64_t bytes)
{
    if (bytes < 0)
        return {};
    const double value = static_cast<double>(bytes);
    if (bytes >= kGiB)
        return FormatString("%.1fGB", value / kGiB);
    if (bytes >= kMiB)
        return FormatString("%.1fMB", value / kMiB);
    if (bytes >= kKiB)
        return FormatString("%.1fKB", value / kKiB);
    // Less than 1024 here, so the size fits an int.
    return FormatString("%d Bytes", static_cast<int>(bytes));
}

std::string FormatStorageSize(std::int64_t bytes)
{
    const double value = static_cast<double>(bytes);
    if (bytes > kGiB)
        return FormatString("%.2fGB", value / kGiB);
    if (bytes > kMiB)
        return FormatString("%.1fMB", value / kMiB);
    if (bytes > kKiB)
        return FormatString("%.1fkB", value / kKiB);
    return FormatString("%.0fBytes", value);
}
