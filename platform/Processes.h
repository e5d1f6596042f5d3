#pragma once

#include <cstdint>

// When the process started, in clock ticks since the computer started. A
// process id is reused once its process has ended; with its start time it
// names one process for good. 0 when there is no such process or this
// platform cannot tell.
std::uint64_t ProcessStartTime(std::int64_t processId);

// Whether the process has ended: there is no such process, or it ended and
// waits for its parent to collect it (a killed process whose parent has not
// looked yet). False where this platform cannot tell.
bool ProcessHasEnded(std::int64_t processId);
