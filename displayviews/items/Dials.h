#pragma once

#include "core/channels/Listener.h"
#include "displayviews/DialWindows.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/ItemKinds.h"
#include "instruments/ownship/OwnShipData.h"
#include "instruments/race/StartData.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "instruments/wind/MastRotation.h"
#include "instruments/wind/TrueWind.h"

#include <cstdint>

// The dials: needle gauges in place of a caption and a value. Two wind dials
// (apparent, and true on a rose turned to the race's course axis with the
// boat and the recent wind shifts) and two speedometers (the log's speed
// through the water, and the speed over ground with its recent range). A
// speedometer's scale grows to hold the speeds it shows and never shrinks
// while the item lives. Without a window an item ignores its data. No menus.
// User-interface thread only.

namespace NDisplayDials {

// The scale of a speedometer for a speed in the user's unit: a top 1.3 times
// the speed rounded down to labels 1, 2 or 5 times a power of ten apart,
// about six of them.
SpeedometerScale ScaleForSpeed(double speed);

// A dial item: the wind dial window made under the page window, captioned
// with the wind it shows.
class WindDialBase : public CDisplayView::CItem {
protected:
    WindDialBase(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const char* caption);

    IWindDialWindow* m_dial = nullptr;
};

// The apparent wind (MWV of either reference) and the mast's rotation.
class ApparentWindDial final : public WindDialBase,
                               public Listener<CNMEA_Instruments::MWV>,
                               public Listener<CMastRotation> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 100;
    ApparentWindDial(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::MWV& mwv) override;
    // Shows with the next wind.
    void OnUpdate(CMastRotation& mast) override;
};

// The true wind on a rose turned so that the start line's course axis
// points up, with the averaged wind's directions of the last ten minutes
// as an arc and the boat's direction of travel.
class TrueWindDial final : public WindDialBase,
                           public Listener<CDataTrueWind>,
                           public Listener<CDataStartLine>,
                           public Listener<CDataSpeedDirection> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 99;
    TrueWindDial(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataTrueWind& wind) override;
    // Turns the rose, the boat with it.
    void OnUpdate(CDataStartLine& line) override;
    void OnUpdate(CDataSpeedDirection& motion) override;

private:
    void ShowAxis();

    float m_axis = 0.0f; // degrees true
    float m_direction = kNoAngle; // of travel, degrees true
};

// A speedometer item: the speedometer window made under the page window,
// its caption and the scale of its first speed.
class SpeedometerBase : public CDisplayView::CItem {
protected:
    SpeedometerBase(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow, const char* caption,
        double firstScaleSpeed);

    // Grows the scale to hold the speed.
    void HoldSpeed(double speed);

    ISpeedometerWindow* m_speedometer = nullptr;

private:
    double m_top = 0.0;
};

// Speed through the water (VHW) in the user's speed unit; a fresh scale
// reaches 7.
class BoatSpeedometer final : public SpeedometerBase, public Listener<CNMEA_Instruments::VHW> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 101;
    BoatSpeedometer(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::VHW& vhw) override;
};

// Speed over ground of the own ship's direction source with the range of
// its averaged speeds of the last five minutes; a fresh scale reaches 5.
class GPSSpeedometer final : public SpeedometerBase, public Listener<CDataSpeedDirection> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 102;
    GPSSpeedometer(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataSpeedDirection& motion) override;

private:
    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
};

class ApparentWindDial::CSettings final : public CKindSettings<ApparentWindDial> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class TrueWindDial::CSettings final : public CKindSettings<TrueWindDial> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class BoatSpeedometer::CSettings final : public CKindSettings<BoatSpeedometer> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class GPSSpeedometer::CSettings final : public CKindSettings<GPSSpeedometer> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

} // namespace NDisplayDials
