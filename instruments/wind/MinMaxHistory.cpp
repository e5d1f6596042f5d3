#include "instruments/wind/MinMaxHistory.h"

#include <algorithm>
#include <cmath>

CMinMaxHistory::CMinMaxHistory(double windowSeconds)
    : m_bucketLength(windowSeconds / kBuckets)
{
    Reset();
}

void CMinMaxHistory::Add(float value, double time)
{
    const double elapsed = time - m_bucketStart;
    if (elapsed < 0.0) {
        Reset();
        m_bucketStart = time;
    } else if (elapsed > m_bucketLength) {
        const double passed = m_bucketLength > 0.0 ? std::floor(elapsed / m_bucketLength) : kBuckets;
        const int steps = passed < kBuckets ? std::max(1, static_cast<int>(passed)) : kBuckets;
        for (int i = 0; i < steps; ++i) {
            m_current = (m_current + 1) % kBuckets;
            EmptyBucket(m_current);
        }
        m_bucketStart = time;
    }
    m_maximum[m_current] = std::max(m_maximum[m_current], value);
    m_minimum[m_current] = std::min(m_minimum[m_current], value);
}

float CMinMaxHistory::GetMax() const
{
    return *std::max_element(m_maximum, m_maximum + kBuckets);
}

bool CMinMaxHistory::GetRange(float& minimum, float& maximum) const
{
    minimum = *std::min_element(m_minimum, m_minimum + kBuckets);
    maximum = GetMax();
    return maximum > minimum;
}

void CMinMaxHistory::Reset()
{
    for (int i = 0; i < kBuckets; ++i)
        EmptyBucket(i);
    m_current = 0;
    m_bucketStart = 0.0;
}

void CMinMaxHistory::EmptyBucket(int index)
{
    m_minimum[index] = kEmptyMinimum;
    m_maximum[index] = kEmptyMaximum;
}
