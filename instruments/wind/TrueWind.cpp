/*
 * Smooths wind samples into a quick and a slow average and keeps the recent range of each. Each
 * sample goes to both records, which turn it into an east/north vector, move their own vector
 * towards it, derive speed and direction from the result and feed their histories. The settings
 * section loads and stores the two time constants.
 */
#include "instruments/wind/TrueWind.h"

#include "core/geo/TableTrig.h"
#include "core/settings/PersistantData.h"

#include <cmath>

namespace {

// Settings "CDataTrueWind": the two time constants in seconds.
class TrueWindSection final : public PersistantData {
public:
    TrueWindSection()
        : PersistantData("CDataTrueWind")
    { }

    void Transfer() override
    {
        CDataTrueWind& wind = CDataTrueWind::Current();
        float instant = wind.instant.timeConstant;
        float averaged = wind.averaged.timeConstant;
        TransferFloat("time_constant", instant);
        TransferFloat("avg_wind_time_constant", averaged);
        // Values read go through SetTimeConstant so that `inverse` changes with the constant.
        if (!IsWriting()) {
            wind.instant.SetTimeConstant(instant);
            wind.averaged.SetTimeConstant(averaged);
        }
    }
};

TrueWindSection g_trueWindSection;

} // namespace

CDataTrueWind::Record::Record(float timeConstantSeconds)
{
    SetTimeConstant(timeConstantSeconds);
}

void CDataTrueWind::Record::SetTimeConstant(float seconds)
{
    timeConstant = seconds;
    // Short, zero or negative constants use the fixed rate, which also avoids a division by zero.
    inverse = seconds > 0.1f ? 1.0 / seconds : 10.0;
}

void CDataTrueWind::Record::Update(float newDirection, float newSpeed, double time)
{
    float sine = 0.0f;
    float cosine = 0.0f;
    TableSinCosDeg(newDirection, sine, cosine);
    const double sampleEast = static_cast<double>(newSpeed) * sine;
    const double sampleNorth = static_cast<double>(newSpeed) * cosine;
    const double dt = time - lastUpdateTime;
    // The limit on dt keeps the step factor from passing 1, so the average does not overshoot the
    // sample. With a constant of 10 s and dt of 1 s, a component at 10 with a sample of 20 moves
    // to 11.
    if (lastUpdateTime != 0.0 && dt > 0.0 && dt <= timeConstant) {
        east += dt * inverse * (sampleEast - east);
        north += dt * inverse * (sampleNorth - north);
    } else {
        east = sampleEast;
        north = sampleNorth;
    }
    speed = static_cast<float>(std::hypot(east, north));
    // Near calm the direction means little, and at speed 0 the divisions would fail.
    if (speed > 0.1f) {
        directionEast = static_cast<float>(east / speed);
        directionNorth = static_cast<float>(north / speed);
        direction = TableAtan2Deg(directionNorth, directionEast);
    } else {
        directionEast = 0.0f;
        directionNorth = 0.0f;
        direction = 0.0f;
    }
    lastUpdateTime = time;
    // The histories take the smoothed values, so a short gust shows weakened.
    speedHistory.Add(speed, time);
    directionHistory.Add(direction, time);
}

CDataTrueWind& CDataTrueWind::Current()
{
    static CDataTrueWind wind;
    return wind;
}

void CDataTrueWind::Update(float direction, float speed, double time)
{
    instant.Update(direction, speed, time);
    averaged.Update(direction, speed, time);
}
