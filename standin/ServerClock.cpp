#include "standin/ServerClock.h"

#include <QTimer>

#include <algorithm>

namespace ostrel::standin {

ServerClock::ServerClock(int speed)
    : m_speed(std::max(speed, 1))
    , m_origin(std::chrono::steady_clock::now())
{ }

ServerClock::Time ServerClock::Now() const
{
    return m_origin + (std::chrono::steady_clock::now() - m_origin) * m_speed;
}

void ServerClock::StartTimer(QTimer& timer, Time at) const
{
    using namespace std::chrono;
    const auto real = ceil<milliseconds>((at - Now()) / m_speed);
    timer.start(std::max(real, milliseconds(0)));
}

} // namespace ostrel::standin
