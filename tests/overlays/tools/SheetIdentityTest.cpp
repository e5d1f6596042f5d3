// Sheets and menus find their objects again by serial when an entry is
// chosen: an object that went since is not mistaken for the object that
// took its address. The address is taken again as in a release build; under
// AddressSanitizer only with its quarantine off (ASAN_OPTIONS=
// quarantine_size_mb=0).

#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "shell/StatusText.h"
#include "tests/overlays/tools/SheetFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// The last text of the status line.
class StatusLine {
public:
    StatusLine()
    {
        QCoreApplication::processEvents(); // texts still queued are not this test's
        SetStatusTextHandler([this](const std::string& shown) { text = shown; });
    }
    ~StatusLine() { SetStatusTextHandler(nullptr); }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // The text once the queued texts arrived.
    std::string Shown()
    {
        QCoreApplication::processEvents();
        return text;
    }

    std::string text;
};

// A kind of object with a sheet: how one is made, how its sheet opens, the
// entries that hide and delete it, and how the object stands.
struct SheetKind {
    const char* what;
    std::function<CSyncable*(int number)> make;
    std::function<void(CSyncable&, VT_HWND)> openSheet;
    const char* hide;
    const char* remove;
    const char* gone;
};

// A way an object goes: deleted and purged by the save, or erased by a
// cloud sync's clean-up.
struct WayToGo {
    const char* what;
    std::function<void(CSyncable& object)> go;
};

class SheetIdentity : public SheetTest {
protected:
    static COverlayTrack* NewTrack(int number)
    {
        COverlayTrack& track = TrackManager().AddTrack(TrackManager().NewTrack());
        track.name = "T" + std::to_string(number);
        for (int i = 0; i < 3; ++i) {
            const Place place = EastOf(kHere, 100.0 * number + 10.0 * i);
            track.AddPoint(MakePoint(place.lat, place.lon, 1e9 + i), false);
        }
        return &track;
    }
};

TEST_F(SheetIdentity, AStaleSheetNeverActsOnTheObjectThatTookTheAddressOfItsOwn)
{
    const SheetKind kinds[] = {
        { "track menu", [](int number) -> CSyncable* { return NewTrack(number); },
            [](CSyncable& object, VT_HWND window) {
                static_cast<COverlayTrack&>(object).Sections().front()->onMenuDown(window);
            },
            "Hide Track", "Delete Track", "The track no longer exists" },
        { "mark sheet",
            [](int number) -> CSyncable* {
                const Place place = EastOf(kHere, 100.0 * number);
                return MarkAt(place.lat, place.lon, "P" + std::to_string(number));
            },
            [](CSyncable& object, VT_HWND window) { static_cast<COverlayMark&>(object).onMenuDown(window); },
            "Hide Mark", "Delete Mark", "The mark no longer exists" },
        { "waypoint sheet",
            [](int number) -> CSyncable* {
                const Place start = EastOf(kHere, 100.0 * number);
                return RouteThrough({ start, EastOf(start, 30), EastOf(start, 60) }, "R" + std::to_string(number));
            },
            [](CSyncable& object, VT_HWND window) {
                (*std::next(static_cast<COverlayRoute&>(object).waypoints.begin()))->onMenuDown(window);
            },
            "Hide Route", "Delete Route", "The route no longer exists" },
    };
    const WayToGo ways[] = {
        { "deleted and purged by the save",
            [](CSyncable& object) {
                object.doNotSync = true; // no tombstone kept for the cloud
                if (auto* track = dynamic_cast<COverlayTrack*>(&object))
                    TrackManager().DeleteTrack(*track);
                else if (auto* mark = dynamic_cast<COverlayMark*>(&object))
                    MarkManager().DeleteMark(mark);
                else
                    MarkManager().DeleteRoute(static_cast<COverlayRoute*>(&object));
                TrackManager().Purge();
                MarkManager().Save();
            } },
        { "erased by a cloud sync's clean-up",
            [](CSyncable& object) {
                const auto same = [&object](const CSyncable& each) { return &each == &object; };
                TrackManager().EraseTracksIf(same);
                MarkManager().EraseMarksIf(same);
                MarkManager().EraseRoutesIf(same);
            } },
    };
    for (const SheetKind& kind : kinds) {
        for (const WayToGo& way : ways) {
            SCOPED_TRACE(std::string(kind.what) + ", its object " + way.what);
            MarkManager().DeleteAll();
            TrackManager().DiscardAll();
            CSyncable* first = kind.make(0);
            const void* address = first;
            kind.openSheet(*first, VT_HWND { &m_item, 0, 0 });
            way.go(*first);
            // New objects until one takes the address, as in a release build.
            std::vector<CSyncable*> made;
            for (int number = 1; number <= 64 && (made.empty() || made.back() != address); ++number)
                made.push_back(kind.make(number));
            StatusLine status;

            menus.Entry(kind.hide)->activate();
            EXPECT_EQ(status.Shown(), kind.gone);
            menus.Entry(kind.remove)->activate();
            EXPECT_EQ(status.Shown(), kind.gone);

            for (const CSyncable* object : made) {
                EXPECT_TRUE(object->visible) << object->name;
                EXPECT_FALSE(object->deleted) << object->name;
            }
        }
    }
}

} // namespace
