#pragma once

#include "core/channels/Listener.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/InstrumentText.h"
#include "displayviews/items/ItemKinds.h"
#include "instruments/ownship/OwnShipData.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "instruments/wind/TrueWind.h"

#include <cstdint>
#include <string>

// The instrument items: a caption and one measurement each, from the boat's
// wind, speed, depth, temperature, rudder and engine sentences, the
// published true wind, and the barometer. Each item formats its value in
// the user's units when its data arrives and keeps it until the next, for
// CInstrumentText::kStaleSeconds at most; its caption, with the unit names of its creation, never changes.
// No item has a menu of its own. User-interface thread only.

namespace NDisplayInstruments {

// Speed through the water (VHW), in the user's speed unit.
class BoatSpeed final : public CListeningInstrument<CNMEA_Instruments::VHW> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 33;
    BoatSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::VHW& vhw) override;
};

// The apparent wind angle (MWV relative): " 045<" from starboard, ">045 "
// from port.
class ApparentWindAngle final : public CListeningInstrument<CNMEA_Instruments::MWV> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 34;
    ApparentWindAngle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::MWV& mwv) override;
};

// The apparent wind speed (MWV relative).
class ApparentWindSpeed final : public CListeningInstrument<CNMEA_Instruments::MWV> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 35;
    ApparentWindSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::MWV& mwv) override;
};

// The depth of water. A DPT gives the depth below the waterline when it
// carries the transducer's offset to it (a keel offset is not applied); a
// DBT gives the depth below the transducer, so it shows only while no DPT
// came in the last kDepthBelowTransducerPause seconds of the monotonic
// clock (neither GPS time nor a clock set back moves it): a sounder
// sending both would otherwise show depths from two references in turn.
class WaterDepth final : public Listener<CNMEA_Instruments::DPT>,
                         public Listener<CNMEA_Instruments::DBT>,
                         public CInstrumentText {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 36;
    static constexpr double kDepthBelowTransducerPause = 10.0;
    WaterDepth(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::DPT& dpt) override;
    void OnUpdate(CNMEA_Instruments::DBT& dbt) override;

private:
    bool HadRecentDPT() const;

    bool m_hadDPT = false;
    double m_lastDPTTime = 0.0; // seconds of MonotonicNow
};

// The water temperature (MTW) in the user's temperature unit.
class WaterTemperature final : public CListeningInstrument<CNMEA_Instruments::MTW> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 78;
    WaterTemperature(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::MTW& mtw) override;
};

// The rudder angle (RSA): "<<5.0°" to port, "5.0°>>" otherwise.
class RudderAngle final : public CListeningInstrument<CNMEA_Instruments::RSA> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 80;
    RudderAngle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::RSA& rsa) override;
};

// The smoothed rudder angle of the RSA sentences, shown as RudderAngle.
class AverageRudderAngle final : public CListeningInstrument<CNMEA_Instruments::RSA> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 81;
    AverageRudderAngle(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::RSA& rsa) override;
};

// The first engine's revolutions, then the second's while it runs.
class EngineRPM final : public CListeningInstrument<CNMEA_Instruments::RPM> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 82;
    EngineRPM(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CNMEA_Instruments::RPM& rpm) override;
};

// The published true wind's direction, degrees true whatever the user's
// bearing setting.
class TrueWindDirection final : public CListeningInstrument<CDataTrueWind> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 86;
    TrueWindDirection(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataTrueWind& wind) override;
};

// The published true wind's speed.
class TrueWindSpeed final : public CListeningInstrument<CDataTrueWind> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 87;
    TrueWindSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataTrueWind& wind) override;
};

// The slowest and fastest averaged true wind of the last ten minutes,
// "12.3-15.1"; empty while the two are equal.
class TrueWindRange final : public CListeningInstrument<CDataTrueWind> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 112;
    TrueWindRange(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataTrueWind& wind) override;
};

// The fastest damped true wind of the last ten minutes.
class TrueWindGust final : public CListeningInstrument<CDataTrueWind> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 113;
    TrueWindGust(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataTrueWind& wind) override;
};

class BoatSpeed::CSettings final : public CKindSettings<BoatSpeed> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class ApparentWindAngle::CSettings final : public CKindSettings<ApparentWindAngle> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class ApparentWindSpeed::CSettings final : public CKindSettings<ApparentWindSpeed> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class WaterDepth::CSettings final : public CKindSettings<WaterDepth> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class WaterTemperature::CSettings final : public CKindSettings<WaterTemperature> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class RudderAngle::CSettings final : public CKindSettings<RudderAngle> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class AverageRudderAngle::CSettings final : public CKindSettings<AverageRudderAngle> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class EngineRPM::CSettings final : public CKindSettings<EngineRPM> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class TrueWindDirection::CSettings final : public CKindSettings<TrueWindDirection> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class TrueWindSpeed::CSettings final : public CKindSettings<TrueWindSpeed> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class TrueWindRange::CSettings final : public CKindSettings<TrueWindRange> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};
class TrueWindGust::CSettings final : public CKindSettings<TrueWindGust> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

} // namespace NDisplayInstruments

namespace NDisplayBarometer {

// The device's barometric pressure in millibars at every position fix;
// "-" without a reading.
class Pressure final : public CDisplayView::CItemText, public Listener<CDataGPSPosition> {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 95;
    Pressure(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnUpdate(CDataGPSPosition& fix) override;
};

class Pressure::CSettings final : public CKindSettings<Pressure> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

} // namespace NDisplayBarometer
