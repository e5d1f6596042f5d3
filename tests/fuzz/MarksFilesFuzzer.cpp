// Arbitrary bytes as the marks file and as the routes file: reading must
// neither crash, nor read outside its buffers, nor allocate more than the
// files could hold, nor leave the navigation on an object that is gone;
// whatever was read must save, and what was saved must read back to the
// same objects.

#include "core/channels/Listener.h"
#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"
#include "overlays/marks/MarkManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

char g_home[] = "/tmp/fuzz_marks_files.XXXXXX";

double FuzzClock()
{
    return 1'780'000'000.0;
}

void Require(bool condition, const char* what = "")
{
    if (condition)
        return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::abort();
}

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// The bytes of a value in hexadecimal, so that NaN compares equal to itself.
template <typename T> std::string Bits(const T& value)
{
    static const char kDigits[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    std::string text(" ");
    for (std::size_t i = 0; i < sizeof value; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string Picture(const COverlayMark& mark)
{
    return mark.name + '|' + Bits(mark.latitude) + Bits(mark.longitude) + Bits(mark.created) + mark.link + '|'
        + mark.comment + '|' + mark.iconName + '|' + Bits(mark.colour.rgba()) + Bits(mark.anchorRadius)
        + Bits(mark.proximityRadius) + mark.category + '|' + Bits(mark.gotoActive) + Bits(mark.locked)
        + Bits(mark.deleted) + Bits(mark.visible) + Bits(mark.syncId) + Bits(mark.modified);
}

std::string Picture(CMarkManager& manager)
{
    std::string text;
    for (const auto& mark : manager.GetMarks())
        text += Picture(*mark) + '\n';
    for (const auto& route : manager.GetRoutes()) {
        text += route->name + '|' + Bits(route->colour.rgba()) + Bits(route->lineWidth) + Bits(route->linePattern)
            + route->comment + '|' + route->category + '|' + Bits(route->following) + Bits(route->created) + '\n';
        for (const auto& waypoint : route->waypoints) {
            Require(waypoint->route == route.get());
            text += "  " + Picture(*waypoint) + '\n';
        }
    }
    return text + Picture(manager.DefaultMark()) + Picture(manager.DefaultWaypoint());
}

// Reads every field of every object announced, as a chart view would.
class Reader final : public Listener<COverlayObject> {
public:
    void OnUpdate(COverlayObject& object) override
    {
        if (object.Kind() == COverlayObject::kMark)
            sink += Picture(static_cast<COverlayMark&>(object)).size();
        else if (object.Kind() == COverlayObject::kRoute)
            sink += static_cast<COverlayRoute&>(object).ComputeLength() > 0.0;
    }
    std::size_t sink = 0;
};

// Keeps the navigation worked out at every fix.
class Steering final : public Listener<CDataGotoMark> {
public:
    void OnUpdate(CDataGotoMark& navigation) override { sink += navigation.target != nullptr; }
    std::size_t sink = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Require(mkdtemp(g_home) != nullptr);
    setenv("HOME", g_home, 1);
    for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        unsetenv(variable);
    SetWallClockSource(FuzzClock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Reader reader;
    static Steering steering;
    CMarkManager& manager = MarkManager();
    WriteBytes(CMarkManager::MarksFilePath(), data, size);
    WriteBytes(CMarkManager::RoutesFilePath(), data, size);
    manager.Load();

    // Navigation over what was read, then every object to a new view.
    CDataGPSPosition fix;
    fix.latitude = 52.0;
    fix.longitude = 4.0;
    fix.frame.Init(fix.latitude, fix.longitude);
    fix.fixType = CDataGPSPosition::kGPSFix;
    Listener<CDataGPSPosition>::Publish(fix);
    manager.AnnounceAll(COverlayObject::kGeometryChanged, reader);

    manager.SetMarksDirty();
    manager.SetRoutesDirty();
    Require(manager.Save(), "what was read saves");
    const std::string saved = Picture(manager);
    Require(manager.Load(), "what was saved reads");
    if (Picture(manager) != saved) {
        std::fprintf(stderr, "saved:\n%s\nread back:\n%s\n", saved.c_str(), Picture(manager).c_str());
        Require(false, "what was saved reads back the same");
    }
    manager.DeleteAll();
    return 0;
}
