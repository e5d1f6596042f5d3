#include "core/sync/RunSerial.h"

#include <atomic>

namespace {

// Objects may be made on any thread.
std::uint64_t NextSerial()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

} // namespace

RunSerial::RunSerial()
    : m_value(NextSerial())
{ }

RunSerial::RunSerial(const RunSerial&)
    : RunSerial()
{ }
