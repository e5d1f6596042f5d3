#pragma once

#include <cstdint>

// The smallest and largest values of a sliding time window, kept in ten
// buckets of a tenth of the window each: a gust or a speed range over the
// last minutes without keeping every sample.
class CMinMaxHistory {
public:
    static constexpr int kBuckets = 10;
    static constexpr float kEmptyMinimum = 1e30f;
    static constexpr float kEmptyMaximum = -1e30f;

    explicit CMinMaxHistory(double windowSeconds);

    // Adds a sample at a time in seconds. Buckets whose time has passed are
    // emptied, however many that is; a time before the current bucket
    // starts the history again.
    void Add(float value, double time);

    // The largest sample of the window; kEmptyMaximum without samples.
    float GetMax() const;
    // The smallest and largest sample; true only when the largest exceeds
    // the smallest.
    bool GetRange(float& minimum, float& maximum) const;
    // For samples that are directions in degrees: the smallest arc, clockwise
    // from `from` (0 to 360) to `to` (from to from + 360), holding every
    // bucket's smallest and largest sample, so that directions on both sides
    // of north give an arc across it. True only for an arc wider than 0.
    bool GetArc(float& from, float& to) const;

    // Empties every bucket.
    void Reset();

private:
    void EmptyBucket(int index);

    float m_minimum[kBuckets];
    float m_maximum[kBuckets];
    std::int32_t m_current = 0;
    double m_bucketStart = 0.0; // seconds
    double m_bucketLength; // seconds
};
