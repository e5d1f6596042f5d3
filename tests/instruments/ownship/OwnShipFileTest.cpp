/*
 * Checks that the own ship's state and settings survive storage, and that its altitude follows the
 * chosen mode. The file tests load a fixture, or a copy with a few bytes replaced, into the ship
 * that OwnShip() returns, then read the fields back from it. The settings test goes through
 * PersistantData and an ini file in the application data folder. The altitude tests drive the ship
 * by calls alone, where order matters: an offset can be set only once a height is present.
 */
#include "core/files/PathUtils.h"
#include "core/geo/ElevationData.h"
#include "core/geo/TerrainTiles.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/web/AutomaticDownload.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

const std::string kFixture = std::string(OSTREL_TEST_DATA_DIR) + "/ownship/gpsdata.vttf";

bool Load(const std::string& path)
{
    // The result lands in the ship that OwnShip() returns, so callers check that object after this
    // returns true or false.
    return OwnShip().LoadPath(path, {}, COverlayGPSPosition::kFileTypeId);
}

TEST(OwnShipFile, ReadsAndWritesTheStoredState)
{
    ASSERT_TRUE(Load(kFixture));
    const COverlayGPSPosition& ship = OwnShip();
    EXPECT_EQ(ship.Odometer(), 12345.5);
    EXPECT_EQ(ship.timeConstant, 30.0);
    // The inverse belongs with the time constant and is derived from it: patching only the time
    // constant in a later test changes both.
    EXPECT_DOUBLE_EQ(ship.inverseTimeConstant, 1.0 / 30.0);
    EXPECT_EQ(ship.lastUpdateTime, 1780315200.0);
    EXPECT_EQ(ship.filtered, 42.25);
    EXPECT_EQ(ship.offset, -1.5);
    EXPECT_EQ(ship.mode, CDataAltitude::kGPSSmoothed);
    EXPECT_EQ(ship.referencePressure, 0.0);
    EXPECT_EQ(ship.pressureTimeConstant, 10.0);
    EXPECT_DOUBLE_EQ(ship.inversePressureTimeConstant, 0.1);

    const std::string written = TestHome() + "/data/gpsdata.vttf";
    ASSERT_TRUE(OwnShip().SavePath(written, {}, COverlayGPSPosition::kFileTypeId));
    // Comparing whole files also covers the magic, the chunk heads and the field order, which the
    // field checks above cannot see.
    EXPECT_EQ(ReadFile(written), ReadFile(kFixture));
}

// The fixture with the bytes at `offset` replaced.
std::string Patched(std::size_t offset, const void* bytes, std::size_t size)
{
    std::string file = ReadFile(kFixture);
    // As many bytes are put in as are taken out, so the file keeps its length and the offsets of
    // later fields still hold.
    file.replace(offset, size, static_cast<const char*>(bytes), size);
    return file;
}

// Offsets of the state fields in the fixture: magic 4, type chunk 9, chunk head 5.
constexpr std::size_t kStateOffset = 18;
// The fields follow one another without padding. The odometer takes the first 8 bytes of the
// state, so the time constant begins at 18 + 8 = 26.
constexpr std::size_t kTimeConstantOffset = kStateOffset + 8;
// Five 8-byte values come before the mode: 5 * 8 = 40.
constexpr std::size_t kModeOffset = kStateOffset + 40;
// The mode is only 4 bytes and the reference pressure 8, which gives 40 + 4 + 8 = 52. A
// compiler-aligned struct could place this field elsewhere, so the offset is spelled out.
constexpr std::size_t kPressureTimeConstantOffset = kStateOffset + 52;

TEST(OwnShipFile, ValuesAreMadeUsableAfterReading)
{
    struct Case {
        const char* what;
        std::size_t offset;
        double value;
        // Set when the patched field is the 4-byte mode and not an 8-byte double.
        bool isMode;
        double timeConstant, inverse;
        std::uint32_t mode;
        double inversePressure;
    };
    // Expected repairs: a negative time constant becomes 600, while 0.005 is kept but gets an
    // inverse of 0 instead of 200. Modes 1 and 3 need a barometer and fall back to 2, GPS
    // smoothed; terrain, 4, does not and stays. A negative pressure time constant gives an inverse
    // of 0.
    const Case cases[] = {
        { "negative time constant", kTimeConstantOffset, -1.0, false, 600.0, 1.0 / 600.0, 2, 0.1 },
        { "tiny time constant", kTimeConstantOffset, 0.005, false, 0.005, 0.0, 2, 0.1 },
        { "barometric without a barometer", kModeOffset, 1, true, 30.0, 1.0 / 30.0, 2, 0.1 },
        { "blend without a barometer", kModeOffset, 3, true, 30.0, 1.0 / 30.0, 2, 0.1 },
        { "terrain", kModeOffset, 4, true, 30.0, 1.0 / 30.0, 4, 0.1 },
        { "no pressure time constant", kPressureTimeConstantOffset, -1.0, false, 30.0, 1.0 / 30.0, 2, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TestHome() + "/patched.vttf";
        const std::uint32_t mode = static_cast<std::uint32_t>(c.value);
        // The size must match the field: writing 8 bytes over the mode would also overwrite the
        // first half of the reference pressure.
        WriteFile(path, c.isMode ? Patched(c.offset, &mode, 4) : Patched(c.offset, &c.value, 8));
        ASSERT_TRUE(Load(path));
        EXPECT_EQ(OwnShip().timeConstant, c.timeConstant);
        EXPECT_DOUBLE_EQ(OwnShip().inverseTimeConstant, c.inverse);
        EXPECT_EQ(OwnShip().mode, c.mode);
        EXPECT_DOUBLE_EQ(OwnShip().inversePressureTimeConstant, c.inversePressure);
    }
}

TEST(OwnShipFile, ADamagedFileLeavesTheStateAsItWas)
{
    const std::string fixture = ReadFile(kFixture);
    const std::uint32_t otherType = 0x23592A84;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The type id sits at 9, after the 4-byte magic and a 5-byte chunk head. The state's own chunk
    // head starts at 18 - 5 = 13, where its tag is changed. The cut at 18 leaves that head without
    // any data behind it.
    const Case cases[] = {
        { "empty", "" },
        { "cut in the state", fixture.substr(0, fixture.size() - 3) },
        { "cut after the type", fixture.substr(0, kStateOffset) },
        { "another file type", Patched(9, &otherType, 4) },
        { "wrong tag", Patched(kStateOffset - 5, "\x20", 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TestHome() + "/damaged.vttf";
        WriteFile(path, c.bytes);
        EXPECT_FALSE(Load(path));
        EXPECT_EQ(OwnShip().Odometer(), 0.0);
        // A time constant of -1 shows that the repair after reading did not run either, since it
        // would have turned the value into 600.
        EXPECT_EQ(OwnShip().timeConstant, -1.0);
        EXPECT_EQ(OwnShip().offset, 0.0);
        EXPECT_EQ(OwnShip().mode, CDataAltitude::kBlend);
    }
    EXPECT_FALSE(Load(TestHome() + "/missing.vttf"));
}

// A value that is not a number, infinite or unknown takes its default alone:
// the odometer and the other settings are kept.
TEST(OwnShipFile, OneUnusableValueKeepsTheRest)
{
    const double nan = std::nan("");
    const double infinity = HUGE_VAL;
    const std::uint32_t unknownMode = 9;
    struct Case {
        const char* what;
        std::string bytes;
        double odometer, timeConstant, filtered, offset;
        std::uint32_t mode;
    };
    // The cases share one ship, so defaults show up against the load before. The filter case
    // expects 0.0 although the previous case left 42.25, so a rejected value does not keep the old
    // one.
    const Case cases[] = {
        { "odometer not a number", Patched(kStateOffset, &nan, 8), 0.0, 30.0, 42.25, -1.5, 2 },
        { "infinite time constant", Patched(kTimeConstantOffset, &infinity, 8), 12345.5, 600.0, 42.25, -1.5, 2 },
        { "filter not a number", Patched(kStateOffset + 24, &nan, 8), 12345.5, 30.0, 0.0, -1.5, 2 },
        { "infinite offset", Patched(kStateOffset + 32, &infinity, 8), 12345.5, 30.0, 42.25, 0.0, 2 },
        { "unknown mode", Patched(kModeOffset, &unknownMode, 4), 12345.5, 30.0, 42.25, -1.5, 2 },
        { "pressure time constant not a number", Patched(kPressureTimeConstantOffset, &nan, 8), 12345.5, 30.0, 42.25,
            -1.5, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TestHome() + "/one-bad.vttf";
        WriteFile(path, c.bytes);
        ASSERT_TRUE(Load(path));
        const COverlayGPSPosition& ship = OwnShip();
        EXPECT_EQ(ship.Odometer(), c.odometer);
        EXPECT_EQ(ship.timeConstant, c.timeConstant);
        EXPECT_EQ(ship.filtered, c.filtered);
        EXPECT_EQ(ship.offset, c.offset);
        EXPECT_EQ(ship.mode, c.mode);
        // Only finiteness is required, because the last case puts NaN here and the table has no
        // column for the replacement.
        EXPECT_TRUE(std::isfinite(ship.pressureTimeConstant));
        EXPECT_EQ(ship.lastUpdateTime, 1780315200.0);
    }
}

TEST(OwnShipSettings, SectionKeys)
{
    WriteFile(GetAppDataPath() + "/veltrope.ini",
        "COverlayGPSPosition:vector_scale=7.5\n"
        "COverlayGPSPosition:gc_color2=#FF0000FF\n"
        "COverlayGPSPosition:averaging_time=60.0\n"
        "COverlayGPSPosition:show_vector=0\n"
        "COverlayGPSPosition:record_in_background_mode=0x0\n"
        "COverlayGPSPosition:use_averaged_direction=1\n"
        "COverlayGPSPosition:screen_keep_alive=1\n"
        "COverlayGPSPosition:compass_damping_time_const=2.5\n"
        "COverlayGPSPosition:compass_calibration=1.000000,-2.000000,0.500000,\n"
        "COverlayGPSPosition:range_ring_radius=0.0166667\n"
        "COverlayGPSPosition:num_range_rings=0x3\n");
    PersistantData::LoadAll("veltrope");
    const COwnShipSettings& settings = OwnShipSettings();
    EXPECT_EQ(settings.vectorScale, 7.5f);
    // The text is ordered alpha, red, green, blue, so #FF0000FF is opaque blue.
    EXPECT_EQ(settings.colour, QColor(0, 0, 255));
    EXPECT_EQ(OwnShip().colour, QColor(0, 0, 255)) << "the symbol takes the colour";
    EXPECT_EQ(settings.averagingTime, 60.0);
    // The ini text has no show_heading key, so this is the default.
    EXPECT_TRUE(settings.showHeading);
    EXPECT_FALSE(settings.showVector);
    EXPECT_EQ(settings.recordInBackgroundMode, 0);
    EXPECT_TRUE(settings.useAveragedDirection);
    EXPECT_TRUE(settings.screenKeepAlive);
    EXPECT_FALSE(settings.showOnLockScreen);
    EXPECT_EQ(settings.compassDampingTimeConstant, 2.5f);
    EXPECT_EQ(settings.deviation[1], -2.0f);
    EXPECT_EQ(settings.deviation[2], 0.5f);
    // The table closes on itself: entry 12 repeats entry 0, which the ini gives as 1.0.
    EXPECT_EQ(settings.deviation[12], 1.0f);
    EXPECT_FLOAT_EQ(settings.rangeRingRadius, 0.0166667f);
    EXPECT_EQ(settings.numRangeRings, 3);

    PersistantData* section = PersistantData::First();
    while (section && section->Name() != "COverlayGPSPosition")
        section = section->Next();
    // The walk ends at null if no section has this name, so this stops the test before the pointer
    // is used.
    ASSERT_NE(section, nullptr);
    section->MarkChanged();
    ASSERT_TRUE(PersistantData::SaveAll());
    KeyValueFile saved;
    ASSERT_TRUE(saved.Load(GetAppDataPath() + "/veltrope.ini"));
    // Twelve values are written, the nine not given as zeros. The repeated entry 12 is not stored.
    EXPECT_EQ(saved.GetString("COverlayGPSPosition:compass_calibration"),
        "1.000000,-2.000000,0.500000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
        "0.000000,");
    EXPECT_EQ(saved.GetString("COverlayGPSPosition:gc_color2"), "#FF0000FF");
    // A setting missing from the loaded file is written with its default.
    EXPECT_EQ(saved.GetString("COverlayGPSPosition:show_heading"), "1");
}

// A terrarium tile of zoom 12 whose every pixel is `metres` high.
QByteArray FlatTile(int metres)
{
    QImage image(kTerrainTileSize, kTerrainTileSize, QImage::Format_RGB32);
    // Terrarium heights are stored as metres plus 32768, with the high byte in red, the low byte
    // in green and fractions in blue. For 250 m the value is 33018, giving red 128 and green 250,
    // and 128 * 256 + 250 - 32768 is 250 again. PNG is lossless, so the height survives exactly.
    const int value = metres + 32768;
    image.fill(qRgb(value >> 8, value & 0xFF, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST(OwnShipAltitude, OptionsSetTheOffsetOnlyAgainstAnOutput)
{
    COverlayGPSPosition& ship = OwnShip();
    // Barometric without a barometer has no output: the offset stays.
    ship.SetAltitudeOptions(60.0, CDataAltitude::kBarometric, 100.0, 10.0);
    EXPECT_EQ(ship.offset, 0.0);
    EXPECT_EQ(ship.altitude, kNoHeight);
    EXPECT_NE(MZElevationData::Shared(), nullptr);

    // GPS smoothed at 40 m, wanted 100 m.
    ship.Update(40.0, 0.0, 1000.0);
    ship.SetAltitudeOptions(60.0, CDataAltitude::kGPSSmoothed, 100.0, 10.0);
    EXPECT_DOUBLE_EQ(ship.altitude, 100.0);
    // The offset is the wanted height less the smoothed one: 100 - 40 = 60. The next update at 40
    // m therefore gives 100 again.
    EXPECT_DOUBLE_EQ(ship.offset, 60.0);
    ship.Update(40.0, 0.0, 1001.0);
    EXPECT_DOUBLE_EQ(ship.altitude, 100.0);
    EXPECT_DOUBLE_EQ(ship.inverseTimeConstant, 1.0 / 60.0);

    ship.SetAltitudeOptions(60.0, CDataAltitude::kOff, 0.0, 10.0);
    // Switching altitude off also drops the shared elevation data that was present in barometric
    // mode.
    EXPECT_EQ(MZElevationData::Shared(), nullptr);
    ship.Update(40.0, 0.0, 1002.0);
    EXPECT_EQ(ship.altitude, kNoHeight);
}

TEST(OwnShipAltitude, TerrainModeTakesTheHeightUnderThePosition)
{
    // Keeps the test off the network, so the tile written below is the only source of heights.
    SetAutomaticDownload(false);
    const double latitude = 51.5;
    const double longitude = -0.1;
    double x = 0, y = 0;
    TerrainWorldPixel(12, latitude, longitude, x, y);
    // World pixels divided by the tile size give the tile's column and row. Both are truncated to
    // whole numbers, which picks the tile containing the position.
    const std::uint32_t key
        = TerrainTileKey(12, static_cast<int>(x) / kTerrainTileSize, static_cast<int>(y) / kTerrainTileSize);
    const std::string tile = GetAppDataPath("elev") + TerrainTilePath(key);
    ASSERT_TRUE(CreateDirectoryRecursive(GetFolder(tile)));
    WriteFile(tile, FlatTile(250).toStdString());

    COverlayGPSPosition& ship = OwnShip();
    ship.SetAltitudeOptions(600.0, CDataAltitude::kTerrain, 260.0, 10.0);
    // No position has been set yet, so there is nothing to measure the wanted 260 m against.
    EXPECT_EQ(ship.offset, 0.0) << "no terrain height yet";
    ship.SetPosition(latitude, longitude);
    EXPECT_DOUBLE_EQ(ship.altitude, 250.0);
    ship.SetAltitudeOptions(600.0, CDataAltitude::kTerrain, 260.0, 10.0);
    // Now the tile supplies 250 m, so the offset becomes 260 - 250 = 10.
    EXPECT_DOUBLE_EQ(ship.offset, 10.0);
    // A small step that stays on the same flat tile, so the height changes only by the offset.
    ship.SetPosition(latitude, longitude + 0.0001);
    EXPECT_DOUBLE_EQ(ship.altitude, 260.0);
    ship.SetPosition(10.0, 10.0);
    // The offset of 10 is still set, but it must not be added to the no-height marker.
    EXPECT_EQ(ship.altitude, kNoHeight) << "no tile there";
}

} // namespace
