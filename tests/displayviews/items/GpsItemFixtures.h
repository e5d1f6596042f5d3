#pragma once

// GPS items on a page of the real QML engine, in the units a test chooses.

#include "app/adaptors/ButtonAdaptor.h"
#include "app/adaptors/TextViewAdaptor.h"
#include "core/units/Units.h"
#include "tests/app/QmlPageFixture.h"

#include <memory>
#include <string>

namespace ostrel::test {

// The user's units while it lives: nautical (nautical miles, knots,
// metres) or metric (kilometres, km/h, metres).
class UnitsForTest {
public:
    enum class System { Nautical, Metric };

    explicit UnitsForTest(System system)
        : m_saved(*g_units)
    {
        const bool nautical = system == System::Nautical;
        g_units->distanceUnit = nautical ? CUnits::kNauticalMiles : CUnits::kKilometres;
        g_units->smallDistanceUnit = CUnits::SmallDistanceUnitFor(g_units->distanceUnit);
        g_units->speedUnit = nautical ? CUnits::kKnots : CUnits::kKmh;
        g_units->heightUnit = CUnits::kHeightMetres;
        g_units->bearingReference = CUnits::kTrueNorth;
    }
    ~UnitsForTest() { *g_units = m_saved; }

    UnitsForTest(const UnitsForTest&) = delete;
    UnitsForTest& operator=(const UnitsForTest&) = delete;

private:
    const CUnits m_saved;
};

// One page of 640 x 320 units in a window of as many pixels.
class ItemPage : public QmlPageFixture {
public:
    ItemPage()
        : QmlPageFixture(640, 320, 640, 320)
    { }

    // Adds an item of the kind in the next free cells (5 high, 17 wide);
    // Attach then makes the live items.
    template <class Settings> Settings& Place()
    {
        auto& settings = static_cast<Settings&>(Add(Placed<Settings>(m_placed / 3 * 5, m_placed % 3 * 17, 5, 17)));
        ++m_placed;
        return settings;
    }

    // "title" and "value" of a text item.
    std::string Title(const CDisplayView::CItemSettings& settings)
    {
        return WindowOf<CTextViewAdaptor>(settings)->title().toStdString();
    }
    std::string Value(const CDisplayView::CItemSettings& settings)
    {
        return WindowOf<CTextViewAdaptor>(settings)->value().toStdString();
    }
    std::string Label(const CDisplayView::CItemSettings& settings)
    {
        return WindowOf<CButtonAdaptor_q>(settings)->label().toStdString();
    }

private:
    std::int32_t m_placed = 0;
};

} // namespace ostrel::test
