#pragma once

#include <cstdint>
#include <string>

// Sizes as short texts for lists and dialogs.

// "1.5GB", "12.0MB", "3.2KB" or "512 Bytes"; empty for a negative size.
std::string FormatByteSize(std::int64_t bytes);

// "1.50GB", "12.0MB", "3.2kB" or "1024Bytes".
std::string FormatStorageSize(std::int64_t bytes);
