// The instrument items on a page shown by the real QML engine, fed with
// sentences through the dispatcher and with the sailing recording.

#include "displayviews/items/InstrumentItems.h"
#include "app/adaptors/TextViewAdaptor.h"
#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "displayviews/items/InstrumentText.h"
#include "tests/app/QmlPageFixture.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using namespace NDisplayInstruments;

// Seconds on the one time line of these tests. A test moves time by assigning to it, and nothing
// else advances it.
double g_wallClock = 0.0;
// Given to both clock sources as a plain function. It reads the variable at each call, so an
// assignment counts from the next sentence on.
double TestWallClock()
{
    return g_wallClock;
}

// The order decides the cell an item gets in SetUp. Window() finds an item only if its kind is
// listed here; for another kind kinds.at() throws.
const std::uint32_t kInstrumentKinds[] = { BoatSpeed::kTypeId, ApparentWindAngle::kTypeId, ApparentWindSpeed::kTypeId,
    WaterDepth::kTypeId, WaterTemperature::kTypeId, RudderAngle::kTypeId, AverageRudderAngle::kTypeId,
    EngineRPM::kTypeId, TrueWindDirection::kTypeId, TrueWindSpeed::kTypeId, TrueWindRange::kTypeId,
    TrueWindGust::kTypeId, NDisplayBarometer::Pressure::kTypeId };

// Every instrument kind on one page, made by type id as the page layout
// makes them, in metres, knots and degrees Celsius, under the test's wall
// clock and a fresh true wind.
class InstrumentItems : public ::testing::Test {
protected:
    // Clocks and units come before the items, because an item takes the unit of its caption when
    // it is created. The page is attached last, with all the items on it.
    void SetUp() override
    {
        // One time line: the wall clock, and the monotonic clock of the wind.
        SetWallClockSource(TestWallClock);
        SetMonotonicClockSource(TestWallClock);
        SetProgramClockOffset(0.0);
        // The base to which the timed tests add their seconds: second 400 is 1,000,400.
        g_wallClock = 1'000'000.0;
        *g_units = CUnits {};
        g_units->distanceUnit = CUnits::kNauticalMiles;
        g_units->speedUnit = CUnits::kKnots;
        g_units->heightUnit = CUnits::kHeightMetres;
        g_units->temperatureUnit = CUnits::kCelsius;
        // The true wind is shared through a static function, so winds left by an earlier test in
        // the same process would count in the gust and range of this one.
        CDataTrueWind::Current() = CDataTrueWind {};

        page = std::make_unique<QmlPageFixture>(640, 320, 600, 300);
        int index = 0;
        for (std::uint32_t kind : kInstrumentKinds) {
            std::unique_ptr<CSerializable> made(CSerializable::Type::Create(kind));
            // Ownership changes hands only after the check: if the cast fails, `made` still owns
            // the object and frees it when the assertion returns. After release() the raw pointer
            // is the only owner until Add takes it.
            auto* settings = dynamic_cast<CDisplayView::CItemSettings*>(made.get());
            ASSERT_NE(settings, nullptr) << "kind " << kind << " is registered";
            made.release();
            // Integer division puts five items in a line of cells 5 high and 10 wide. Index 7 gets
            // row 7 / 5 * 5 = 5 and column 7 % 5 * 10 = 20, so no two items overlap.
            settings->row = index / 5 * 5;
            settings->column = index % 5 * 10;
            settings->height = 5;
            settings->width = 10;
            kinds[kind] = &page->Add(std::unique_ptr<CDisplayView::CItemSettings>(settings));
            ++index;
        }
        page->Attach();
    }

    void TearDown() override
    {
        // The page goes first, so none of its items is alive when the clocks and units change
        // back.
        page.reset();
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
        SetProgramClockOffset(0.0);
        *g_units = CUnits {};
    }

    CTextViewAdaptor& Window(std::uint32_t kind)
    {
        // Throws instead of asserting because it has to return a reference; GoogleTest reports the
        // exception as a failure of the running test.
        CTextViewAdaptor* window = page->WindowOf<CTextViewAdaptor>(*kinds.at(kind));
        if (!window)
            throw std::logic_error("no text window");
        return *window;
    }
    std::string Value(std::uint32_t kind) { return Window(kind).value().toStdString(); }
    std::string Title(std::uint32_t kind) { return Window(kind).title().toStdString(); }

    std::unique_ptr<QmlPageFixture> page;
    // The settings of each placed item by its type id. The page owns them, so the pointers hold
    // only until TearDown resets it.
    std::map<std::uint32_t, CDisplayView::CItemSettings*> kinds;
};

TEST_F(InstrumentItems, ShowTheirCaptionsWithTheUnitsOfTheirCreationAndNoValueYet)
{
    // The Celsius caption is split into two literals because a hex escape takes every hex digit
    // that follows: in one literal the C would be read as part of \xB0.
    const struct {
        std::uint32_t kind;
        const char* title;
    } cases[] = {
        { BoatSpeed::kTypeId, "Boat Speed / kts" },
        { ApparentWindAngle::kTypeId, "Wind app (\xC2\xB0)" },
        { ApparentWindSpeed::kTypeId, "App Wind / kts" },
        { WaterDepth::kTypeId, "Depth / m" },
        { WaterTemperature::kTypeId,
            "Water Temp / \xC2\xB0"
            "C" },
        { RudderAngle::kTypeId, "Rudder" },
        { AverageRudderAngle::kTypeId, "Avg Rudder" },
        { EngineRPM::kTypeId, "RPM" },
        { TrueWindDirection::kTypeId, "Wind Direction (\xC2\xB0T)" },
        { TrueWindSpeed::kTypeId, "True Wind / kts" },
        { TrueWindRange::kTypeId, "Avg True Wind / kts" },
        { TrueWindGust::kTypeId, "True Wind Gust / kts" },
        { NDisplayBarometer::Pressure::kTypeId, "Barometer / mBar" },
    };
    // The items exist by now, so the captions below must still say kts. An item that built its
    // caption from the current units would fail here.
    g_units->speedUnit = CUnits::kMph;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Title(c.kind), c.title);
        // Holds for the barometer too: its dash comes with the first fix, not with its creation.
        EXPECT_EQ(Value(c.kind), "");
        EXPECT_FALSE(page->Live(*kinds.at(c.kind)).interactive);
    }
}

// Sentences in order, each followed by the value of one item; a row whose
// value did not change shows that the sentence left the item alone.
TEST_F(InstrumentItems, FormatTheirSentences)
{
    // The rows build on each other, so their order matters. Angles are cut, not rounded: 57.5
    // shows 057, and 180.5 is 360 - 180.5 = 179.5 to port, shown as 179. A true wind (T) leaves
    // the apparent items alone. A positive depth offset is added, 3.2 + 0.8 = 4.0, a negative one
    // is not. After -0.04, 0.0 and 12.0 the average rudder reads only 0.1, so one large reading
    // hardly moves it. An engine at 0 shows only until another one runs.
    const struct {
        const char* body;
        std::uint32_t kind;
        const char* value;
    } steps[] = {
        { "$WIMWV,57.5,R,13.0,N,A", ApparentWindAngle::kTypeId, " 057<" },
        { "$WIMWV,57.5,R,13.0,N,A", ApparentWindSpeed::kTypeId, "13.0" },
        { "$WIMWV,359.6,R,0.8,N,A", ApparentWindAngle::kTypeId, ">000 " },
        { "$WIMWV,359.6,R,0.8,N,A", ApparentWindSpeed::kTypeId, "0.80" },
        { "$WIMWV,0.2,R,13.0,N,A", ApparentWindAngle::kTypeId, " 000<" },
        { "$WIMWV,180.0,R,13.0,N,A", ApparentWindAngle::kTypeId, " 180<" },
        { "$WIMWV,180.5,R,13.0,N,A", ApparentWindAngle::kTypeId, ">179 " },
        { "$WIMWV,96.6,T,11.2,N,A", ApparentWindAngle::kTypeId, ">179 " },
        { "$WIMWV,96.6,T,11.2,N,A", ApparentWindSpeed::kTypeId, "13.0" },
        { "$VWVHW,231.3,T,229.9,M,6.6,N,12.3,K", BoatSpeed::kTypeId, "6.6" },
        { "$IIVHW,,T,246.5,M,,N,,K", BoatSpeed::kTypeId, "6.6" },
        { "$SDDPT,3.2,-0.8", WaterDepth::kTypeId, "3.2" },
        { "$SDDPT,3.2,0.8", WaterDepth::kTypeId, "4.0" },
        { "$SDDPT,,0.8", WaterDepth::kTypeId, "4.0" },
        { "$YXMTW,14.5,C", WaterTemperature::kTypeId, "14.5" },
        { "$SDMTW,,C", WaterTemperature::kTypeId, "14.5" },
        { "$AGRSA,-0.04,A,,", RudderAngle::kTypeId, "<<0.0\xC2\xB0" },
        { "$AGRSA,0.0,A,,", RudderAngle::kTypeId, "0.0\xC2\xB0>>" },
        { "$AGRSA,12.0,A,,", RudderAngle::kTypeId, "12.0\xC2\xB0>>" },
        { "$AGRSA,,A,,", RudderAngle::kTypeId, "12.0\xC2\xB0>>" },
        { "$AGRSA,,A,,", AverageRudderAngle::kTypeId, "0.1\xC2\xB0>>" },
        { "$ERRPM,E,2,0,,A", EngineRPM::kTypeId, "0" },
        { "$ERRPM,E,1,1500,,A", EngineRPM::kTypeId, "1500" },
        { "$ERRPM,E,2,1450,,A", EngineRPM::kTypeId, "1500 1450" },
        { "$ERRPM,E,1,,,A", EngineRPM::kTypeId, "1500 1450" },
        { "$WIMWD,328.2,T,326.8,M,11.2,N,5.8,M", TrueWindDirection::kTypeId, "328" },
        { "$WIMWD,,T,,M,,N,,M", TrueWindDirection::kTypeId, "328" },
        { "$WIMWD,,T,,M,,N,,M", TrueWindSpeed::kTypeId, "11.2" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.body);
        FeedBody(step.body);
        EXPECT_EQ(Value(step.kind), step.value);
    }
}

// A value shown must be current: each goes empty once its data stopped
// for the stated time, and a fresh one starts that time again.
TEST_F(InstrumentItems, AValueGoesEmptyOnceItsDataStopsComing)
{
    // One sentence can feed several items, so the rows need not name each item that gets a value.
    // The clock stands still in this test: only heartbeat ticks make a value old.
    const struct {
        const char* body;
        std::uint32_t kind;
        const char* value;
    } feeds[] = {
        { "$VWVHW,231.3,T,229.9,M,6.6,N,12.3,K", BoatSpeed::kTypeId, "6.6" },
        { "$WIMWV,57.5,R,13.0,N,A", ApparentWindAngle::kTypeId, " 057<" },
        { "$WIMWV,57.5,R,13.0,N,A", ApparentWindSpeed::kTypeId, "13.0" },
        { "$SDDPT,5.7,0.0", WaterDepth::kTypeId, "5.7" },
        { "$YXMTW,14.5,C", WaterTemperature::kTypeId, "14.5" },
        { "$AGRSA,12.0,A,,", RudderAngle::kTypeId, "12.0\xC2\xB0>>" },
        { "$ERRPM,E,1,1500,,A", EngineRPM::kTypeId, "1500" },
        { "$WIMWD,328.2,T,326.8,M,11.2,N,5.8,M", TrueWindDirection::kTypeId, "328" },
        { "$WIMWD,328.2,T,326.8,M,11.2,N,5.8,M", TrueWindSpeed::kTypeId, "11.2" },
    };
    // Also holds the average rudder and the gust, which RSA and MWD feed along with the items
    // checked above. The range is left out because it stays empty with a single wind speed, and
    // the barometer because no fix comes.
    const std::uint32_t fed[] = { BoatSpeed::kTypeId, ApparentWindAngle::kTypeId, ApparentWindSpeed::kTypeId,
        WaterDepth::kTypeId, WaterTemperature::kTypeId, RudderAngle::kTypeId, AverageRudderAngle::kTypeId,
        EngineRPM::kTypeId, TrueWindDirection::kTypeId, TrueWindSpeed::kTypeId, TrueWindGust::kTypeId };
    // The stale time in heartbeats. The product is formed before the integer division, so a tick
    // that is no whole part of a second loses as little as possible.
    constexpr int kStaleTicks = CInstrumentText::kStaleSeconds * 1000 / CHeartbeat::kTickMilliseconds;
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.body);
        FeedBody(feed.body);
        EXPECT_EQ(Value(feed.kind), feed.value);
    }
    // Counting from 1 sends kStaleTicks - 1 ticks, one short of the limit, so every value must
    // still show.
    for (int tick = 1; tick < kStaleTicks; ++tick)
        CHeartbeat::Tick();
    for (const std::uint32_t kind : fed)
        EXPECT_NE(Value(kind), "") << "kind " << kind << " a tick before its time";

    // Only the depth is renewed. The next tick is number kStaleTicks for the others and empties
    // them, but the first for the depth.
    FeedBody("$SDDPT,5.8,0.0");
    CHeartbeat::Tick();
    for (const std::uint32_t kind : fed)
        EXPECT_EQ(Value(kind), kind == WaterDepth::kTypeId ? "5.8" : "") << "kind " << kind;
    // Starts at 2 because the depth has already seen one tick. After the loop it has seen
    // kStaleTicks - 1 and still shows; the single tick that follows takes it away.
    for (int tick = 2; tick < kStaleTicks; ++tick)
        CHeartbeat::Tick();
    EXPECT_EQ(Value(WaterDepth::kTypeId), "5.8") << "a fresh depth counts from its arrival";
    CHeartbeat::Tick();
    EXPECT_EQ(Value(WaterDepth::kTypeId), "");
}

// A DPT measures from the waterline, a DBT from the transducer: while DPTs
// come the DBTs between them must not show.
TEST_F(InstrumentItems, DepthBelowTheTransducerShowsOnlyWithoutARecentDepthBelowTheWaterline)
{
    // Traces how long a DPT keeps the DBTs out. The one of second 1 shows 5.4 + 0.4 = 5.8 and
    // still rules at second 11, ten seconds later; at second 12 the DBT shows its metres, 5.5. The
    // DPT of second 13 takes over at once.
    const struct {
        double second;
        const char* body;
        const char* value;
    } steps[] = {
        { 0, "$SDDBT,6.6,f,2.0,M,1.1,F", "2.0" },
        { 1, "$SDDPT,5.4,0.4", "5.8" },
        { 3, "$SDDBT,18.0,f,5.4,M,3.0,F", "5.8" },
        { 11, "$SDDBT,18.0,f,5.4,M,3.0,F", "5.8" },
        { 12, "$SDDBT,18.0,f,5.5,M,3.0,F", "5.5" },
        { 13, "$SDDPT,5.5,0.4", "5.9" },
        // The program clock jumping to GPS time does not make a DPT old.
        { 14, "$GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,A", "5.9" },
        { 15, "$SDDBT,18.0,f,5.4,M,3.0,F", "5.9" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.body);
        // The time is set before the sentence is fed, since a depth is dated on arrival. The RMC
        // moves the program clock but not this source, on which the DBT of second 15 comes just 2
        // seconds after the last DPT.
        g_wallClock = 1'000'000.0 + step.second;
        FeedBody(step.body);
        EXPECT_EQ(Value(WaterDepth::kTypeId), step.value);
    }
}

// The true wind of MWD sentences at the seconds given: the gust is the
// fastest and the range spans the slowest to the fastest wind of the last
// ten minutes, empty while they are equal.
TEST_F(InstrumentItems, ShowTheTrueWindWithItsGustAndRangeOfTenMinutes)
{
    // At second 400 both 11.2 and 14.0 lie within the 600 seconds, so the range shows. At second
    // 650 the winds of seconds 0 and 1 are 650 and 649 seconds old and drop out. The 14.0 of
    // second 400 is left with an equal new one, and the range is empty again.
    const struct {
        double second;
        const char* body;
        const char* direction;
        const char* speed;
        const char* gust;
        const char* range;
    } steps[] = {
        { 0, "$WIMWD,328.2,T,326.8,M,11.2,N,5.8,M", "328", "11.2", "11.2", "" },
        { 1, "$WIMWD,328.2,T,326.8,M,11.2,N,5.8,M", "328", "11.2", "11.2", "" },
        { 400, "$WIMWD,310.0,T,308.6,M,14.0,N,7.2,M", "310", "14.0", "14.0", "11.2-14.0" },
        { 650, "$WIMWD,310.0,T,308.6,M,14.0,N,7.2,M", "310", "14.0", "14.0", "" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.second);
        g_wallClock = 1'000'000.0 + step.second;
        FeedBody(step.body);
        EXPECT_EQ(Value(TrueWindDirection::kTypeId), step.direction);
        EXPECT_EQ(Value(TrueWindSpeed::kTypeId), step.speed);
        EXPECT_EQ(Value(TrueWindGust::kTypeId), step.gust);
        EXPECT_EQ(Value(TrueWindRange::kTypeId), step.range);
    }
}

TEST_F(InstrumentItems, TheBarometerShowsADashOnEveryFixWithoutAReading)
{
    // The fix has a position and no pressure. It is published straight to the listeners, without a
    // sentence.
    CDataGPSPosition fix;
    fix.latitude = 52.85;
    fix.longitude = 5.31;
    // The second round shows that the dash stays when another fix without a reading arrives.
    for (int i = 0; i < 2; ++i) {
        Listener<CDataGPSPosition>::Publish(fix);
        EXPECT_EQ(Value(NDisplayBarometer::Pressure::kTypeId), "-");
    }
}

// The sailing recording: a boat with a log, a sounder sending DBT and DPT
// every second, wind instruments and a GPS.
TEST_F(InstrumentItems, ShowTheSailingRecording)
{
    const std::vector<std::string> lines = RecordingLines();
    // Shared by both loops: the first stops on the RMC, already fed, and the second goes on with
    // the line after it.
    std::size_t next = 0;
    for (; next < lines.size(); ++next) {
        Feed(lines[next]);
        if (lines[next].compare(0, 6, "$GPRMC") == 0)
            break;
    }
    // Without this check a recording with no RMC would leave the second loop nothing to do.
    ASSERT_LT(next, lines.size()) << "the recording has an RMC";
    EXPECT_EQ(Value(BoatSpeed::kTypeId), "6.6");
    EXPECT_EQ(Value(WaterDepth::kTypeId), "5.7");
    EXPECT_EQ(Value(ApparentWindAngle::kTypeId), " 057<");
    EXPECT_EQ(Value(ApparentWindSpeed::kTypeId), "13.0");
    EXPECT_EQ(Value(TrueWindDirection::kTypeId), "328");
    EXPECT_EQ(Value(TrueWindSpeed::kTypeId), "11.2");
    EXPECT_EQ(Value(TrueWindGust::kTypeId), "11.2");
    EXPECT_EQ(Value(WaterTemperature::kTypeId), "") << "the recording's MTW has no temperature";
    // The dash shows that the RMC arrived as a fix, since the barometer is empty before one.
    EXPECT_EQ(Value(NDisplayBarometer::Pressure::kTypeId), "-");

    // Every depth shown is that of the last DPT with its offset; the DBTs
    // between them change nothing.
    int dpts = 0;
    // The counts are checked at the end, because a loop that met no depth sentence would pass
    // without testing anything.
    int dbts = 0;
    for (++next; next < lines.size(); ++next) {
        const std::string& line = lines[next];
        // Read before the line is fed, as the value that any line but a DPT has to leave in place.
        const std::string before = Value(WaterDepth::kTypeId);
        Feed(line);
        // Time moves a little with each line, but no heartbeat is sent, so no value goes empty
        // during the replay.
        g_wallClock += 0.03;
        // Skips the $ and the two talker letters to compare the sentence type.
        // std::string::compare throws for a line shorter than three characters, so the recording
        // must not hold one.
        if (line.compare(3, 3, "DPT") == 0) {
            double depth = 0.0;
            double offset = 0.0;
            // Both numbers are required: a DPT without an offset fails here rather than being
            // compared with an offset of 0.
            ASSERT_EQ(std::sscanf(line.c_str(), "$SDDPT,%lf,%lf", &depth, &offset), 2) << line;
            // The plain sum is right only while the recorded offsets are not negative, as the item
            // does not add a negative one.
            EXPECT_EQ(Value(WaterDepth::kTypeId), FormatString("%.1f", depth + offset)) << line;
            ++dpts;
        } else if (line.compare(3, 3, "DBT") == 0) {
            EXPECT_EQ(Value(WaterDepth::kTypeId), before) << line;
            ++dbts;
        } else {
            EXPECT_EQ(Value(WaterDepth::kTypeId), before) << line;
        }
    }
    EXPECT_GT(dpts, 100);
    EXPECT_GT(dbts, 100);
}

} // namespace
