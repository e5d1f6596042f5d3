#include "ChartViewFixtures.h"

#include "core/serialization/SerializableChunk.h"

#include <cstring>

using namespace viewtest;
using ostrel::test::WriteFile;

namespace {

std::string StatePath()
{
    return GetAppDataPath() + "/0.dvqc";
}

// A state file written field by field, so that a chunk can end anywhere.
class StateBytes {
public:
    StateBytes() { Append(CSerializable::kFileMagic); }

    template <typename T> StateBytes& Field(T value)
    {
        std::string bytes(sizeof value, '\0');
        std::memcpy(bytes.data(), &value, sizeof value);
        m_chunk += bytes;
        return *this;
    }
    StateBytes& Text(const std::string& text)
    {
        Field(static_cast<std::uint32_t>(text.size()));
        m_chunk += text;
        return *this;
    }

    // The file: magic, then one chunk (tag, length from the tag) of the fields.
    std::string File() const
    {
        std::string file = m_head;
        file += static_cast<char>(CSerializable::Chunk::kTag);
        const auto length = static_cast<std::uint32_t>(1 + 4 + m_chunk.size());
        file.append(reinterpret_cast<const char*>(&length), 4);
        return file + m_chunk;
    }

private:
    void Append(std::uint32_t value) { m_head.append(reinterpret_cast<const char*>(&value), 4); }

    std::string m_head;
    std::string m_chunk;
};

// The state of a view that shows the coast map locked on a ship.
StateBytes CoastState(std::uint32_t check = CQuickChartView::kStateCheck)
{
    StateBytes state;
    state.Field(check).Text("maps/coast.vtc").Field(kLat + 0.01).Field(kLon - 0.02).Field(0.01);
    state.Field(std::uint8_t { 7 });
    return state;
}

bool Load(CQuickChartView& view)
{
    return view.LoadFile(StatePath().c_str(), {}, 0);
}

TEST(ChartViewState, ARoundTripRestoresMapPlaceScaleAndLock)
{
    InstallMaps({ kHarbour, kCoast });
    ViewItem item;
    CQuickChartView saved(item.Window());
    PaintView(saved, 640, 480);
    OpenMap(saved, MapPath(kCoast));
    saved.GotoLocation({}, kLat + 0.01, kLon - 0.02, true);
    saved.ChangeZoomLevel(-1);
    double dx = 37;
    double dy = -21;
    saved.Pan(dx, dy);
    CDataGPSPosition fix;
    fix.latitude = kLat + 0.015;
    fix.longitude = kLon - 0.01;
    saved.OnUpdate(fix);
    saved.SetGPSLock({}, true);
    const LatLon middle = PositionAt(saved, 320, 240);
    ASSERT_TRUE(saved.SaveFile(StatePath().c_str(), {}, 0));

    CQuickChartView restored(item.Window());
    ASSERT_TRUE(Load(restored));
    EXPECT_EQ(restored.GetCurrentMapPath(), MapPath(kCoast));
    EXPECT_TRUE(restored.IsGPSLocked());
    EXPECT_EQ(restored.ViewRect().right, 640);
    EXPECT_EQ(restored.ViewRect().bottom, 480);
    EXPECT_EQ(restored.ShipPoint().x, 320);
    EXPECT_EQ(restored.ShipPoint().y, 240);
    EXPECT_EQ(restored.Level(), saved.Level());
    EXPECT_NEAR(restored.CentreScale(), saved.CentreScale(), 1e-12);
    const LatLon back = PositionAt(restored, 320, 240);
    EXPECT_NEAR(back.lat, middle.lat, kCoast.key / 60);
    EXPECT_NEAR(back.lon, middle.lon, kCoast.key / 60);
}

TEST(ChartViewState, AChunkCutAfterTheLockByteKeepsTheLaterDefaults)
{
    InstallMaps({ kHarbour, kCoast });
    WriteFile(StatePath(), CoastState().File());
    ViewItem item;
    CQuickChartView view(item.Window());
    ASSERT_TRUE(Load(view));
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast)) << "stored relative to the state file's folder";
    EXPECT_TRUE(view.IsGPSLocked()) << "any byte but 0 is on";
    EXPECT_EQ(view.ShipPoint().x, -1);
    EXPECT_EQ(view.ShipPoint().y, -1);
    EXPECT_EQ(view.ViewRect().right, 2);
    EXPECT_EQ(view.ViewRect().bottom, 2);
    EXPECT_EQ(view.CentrePoint().x, 1) << "the middle of the view";
    EXPECT_EQ(view.CentreLatitude(), kLat + 0.01);
    EXPECT_EQ(view.CentreScale(), 0.01);
}

TEST(ChartViewState, AChunkThatFailsOpensNothing)
{
    InstallMaps({ kHarbour, kCoast });
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        { "wrong check value", CoastState(0x8E5672CF).File() },
        { "a number that is not finite", CoastState().Field(std::nan("")).Field(10.0).File() },
        { "a path longer than the chunk",
            [] {
                StateBytes state;
                state.Field(CQuickChartView::kStateCheck).Field(std::uint32_t { 4000 }).Text("maps");
                return state.File();
            }() },
        { "a file cut inside the chunk", CoastState().File().substr(0, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(StatePath(), c.file);
        ViewItem item;
        CQuickChartView view(item.Window());
        EXPECT_FALSE(Load(view));
        EXPECT_EQ(view.GetCurrentMapPath(), "");
        EXPECT_FALSE(view.IsOpening());
        EXPECT_FALSE(view.IsGPSLocked()) << "nothing of a failed chunk is taken";
        EXPECT_EQ(view.CentreLatitude(), 999);
    }
}

TEST(ChartViewState, AMissingMapGivesWayToTheBestMapForThePlace)
{
    InstallMaps({ kHarbour, kCoast, kOcean });
    StateBytes state;
    state.Field(CQuickChartView::kStateCheck).Text(GetAppDataPath() + "/maps/deleted.vtc");
    state.Field(kLat).Field(kLon).Field(kOcean.key * 1.1).Field(std::uint8_t { 0 });
    WriteFile(StatePath(), state.File());
    ViewItem item;
    CQuickChartView view(item.Window());
    ASSERT_TRUE(Load(view));
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kOcean));

    // Without a stored place nothing opens.
    StateBytes nowhere;
    nowhere.Field(CQuickChartView::kStateCheck).Text("").Field(999.0).Field(999.0).Field(0.0);
    WriteFile(StatePath(), nowhere.File());
    CQuickChartView empty(item.Window());
    EXPECT_TRUE(Load(empty));
    EXPECT_EQ(empty.GetCurrentMapPath(), "");
}

} // namespace
