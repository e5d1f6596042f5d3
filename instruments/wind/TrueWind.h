#pragma once

#include "instruments/wind/MinMaxHistory.h"

// The true wind from MWD sentences, published on Listener<CDataTrueWind>
// after each one: a quickly smoothed (instant) wind and a slowly averaged
// one, each with the range of its speed and direction over ten minutes.
// Wind display items and gauges listen.
class CDataTrueWind {
public:
    // One smoothed wind. The wind vector is smoothed, not the angle, so a
    // wind swinging across north averages through north.
    struct Record {
        explicit Record(float timeConstantSeconds);

        // Takes a sample: direction the wind comes from (degrees true),
        // speed (knots), time (seconds). A first sample, or one after a
        // pause longer than the time constant, replaces the smoothed wind.
        void Update(float direction, float speed, double time);

        // Sets the time constant in seconds; 0.1 s or less smooths with 10
        // per second.
        void SetTimeConstant(float seconds);

        float timeConstant; // seconds
        double inverse; // 1 / time constant
        double east = 0.0; // smoothed wind vector, knots
        double north = 0.0;
        float directionEast = 0.0f; // unit vector of the direction; 0 in a calm
        float directionNorth = 0.0f;
        double lastUpdateTime = 0.0; // seconds; 0 before the first sample
        float direction = 0.0f; // degrees true, where the wind comes from
        float speed = 0.0f; // knots
        // Raw 0-360 directions: a wind across north shows a range near 360.
        CMinMaxHistory speedHistory { kHistorySeconds };
        CMinMaxHistory directionHistory { kHistorySeconds };
    };

    static constexpr double kHistorySeconds = 600.0;
    static constexpr float kInstantTimeConstant = 10.0f;
    static constexpr float kAveragedTimeConstant = 300.0f;

    // The program's true wind.
    static CDataTrueWind& Current();

    // Updates both records with one sample.
    void Update(float direction, float speed, double time);

    Record instant { kInstantTimeConstant };
    Record averaged { kAveragedTimeConstant };
};
