// Feed_TrueWind_from_MWD: each MWD sentence updates the instant and the
// averaged true wind, which are then published on Listener<CDataTrueWind>.
// Samples are timed on the monotonic clock, so that the program clock
// following GPS time never cuts the smoothing or the ten minutes short.

#include "core/clock/ProgramClock.h"
#include "core/geo/NoValue.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "instruments/wind/TrueWind.h"

#include <cmath>

namespace {

class Feed_TrueWind_from_MWD final : Listener<CNMEA_Instruments::MWD> {
    // $--MWD: true wind direction and speed.
    void OnUpdate(CNMEA_Instruments::MWD& mwd) override
    {
        // A sample that is not a wind would spoil the smoothed wind for good.
        if (!std::isfinite(mwd.windDirection) || !IsValidAngle(mwd.windDirection) || !std::isfinite(mwd.windSpeed)
            || mwd.windSpeed < 0.0f)
            return;
        CDataTrueWind& wind = CDataTrueWind::Current();
        wind.Update(mwd.windDirection, mwd.windSpeed, MonotonicNow());
        Listener<CDataTrueWind>::Publish(wind);
    }
};

Feed_TrueWind_from_MWD g_trueWindFeed;

} // namespace
