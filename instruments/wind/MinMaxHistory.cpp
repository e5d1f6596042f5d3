/*
 * Keeps the extremes of a sliding time window in a ring of ten buckets. Add moves the ring on by
 * the time passed and widens the current bucket; the getters combine all buckets. Empty buckets
 * hold a minimum above their maximum, so they never win a comparison and can be recognised.
 */
#include "instruments/wind/MinMaxHistory.h"

#include <algorithm>
#include <cmath>
#include <vector>

CMinMaxHistory::CMinMaxHistory(double windowSeconds)
    : m_bucketLength(windowSeconds / kBuckets)
{
    Reset();
}

void CMinMaxHistory::Add(float value, double time)
{
    const double elapsed = time - m_bucketStart;
    // The clock went back, so the old buckets no longer fit the time line.
    if (elapsed < 0.0) {
        Reset();
        m_bucketStart = time;
    } else if (elapsed > m_bucketLength) {
        const double passed = m_bucketLength > 0.0 ? std::floor(elapsed / m_bucketLength) : kBuckets;
        // Compared as a double before the cast, so a huge pause cannot overflow the int. With 60 s
        // buckets, 150 s empties two; 600 s or more empties all ten.
        const int steps = passed < kBuckets ? std::max(1, static_cast<int>(passed)) : kBuckets;
        for (int i = 0; i < steps; ++i) {
            m_current = (m_current + 1) % kBuckets;
            EmptyBucket(m_current);
        }
        // The new bucket starts at this sample, not at a multiple of the bucket length.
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

bool CMinMaxHistory::GetArc(float& from, float& to) const
{
    // The ends of the buckets on the circle; the arc is the circle less the
    // widest gap between two neighbours.
    std::vector<float> ends;
    for (int i = 0; i < kBuckets; ++i) {
        if (m_maximum[i] < m_minimum[i])
            continue;
        for (float direction : { m_minimum[i], m_maximum[i] }) {
            // fmod of an infinity is NaN, which would break the sort below.
            if (!std::isfinite(direction))
                continue;
            const float onCircle = std::fmod(direction, 360.0f);
            ends.push_back(onCircle < 0.0f ? onCircle + 360.0f : onCircle);
        }
    }
    // Only empty buckets, or no finite sample, so there is no arc.
    if (ends.empty())
        return false;
    std::sort(ends.begin(), ends.end());
    // The gap from the last end round to the first, then those between.
    float widestGap = ends.front() + 360.0f - ends.back();
    std::size_t afterGap = 0;
    for (std::size_t i = 1; i < ends.size(); ++i) {
        if (ends[i] - ends[i - 1] > widestGap) {
            widestGap = ends[i] - ends[i - 1];
            afterGap = i;
        }
    }
    // Ends 10, 20 and 350 have gaps of 20 (across north), 10 and 330, so the arc runs from 350 to
    // 380. A single direction leaves a gap of 360 and width 0.
    const float width = 360.0f - widestGap;
    if (!(width > 0.0f))
        return false;
    from = ends[afterGap];
    to = from + width;
    return true;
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
