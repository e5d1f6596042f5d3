/*
 * Checks how an overlay object keeps its change state and tells listeners about it. TestObject
 * supplies the two drawing methods with next to no content, and OverlayLog joins the overlay
 * channel by being constructed and notes each update it receives. The tests therefore create the
 * log before the object, so that it also hears what the object's destructor publishes. Deletion is
 * the end state: it is published once, and later changes neither replace it nor reach the channel.
 */
#include "overlays/base/OverlayObject.h"
#include "core/channels/Listener.h"
#include "overlays/base/ScreenShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TestObject final : public COverlayObject {
public:
    TestObject()
        : COverlayObject(kMark, kStandaloneMark)
    { }
    void Project(ScreenShape& shape, const CChartGeoref&) override { shape.Clear(); }
    void Draw(QPainter&, IOverlayView&, ScreenShape&) override { }
};

// Records every publication on the overlay channel.
class OverlayLog final : public Listener<COverlayObject> {
public:
    // The state is copied at the time of the update because the object changes afterwards. The
    // pointer may outlive its object, so it is for comparing addresses and not for reading
    // through.
    struct Entry {
        const COverlayObject* object;
        std::uint32_t state;
    };
    void OnUpdate(COverlayObject& object) override { entries.push_back({ &object, object.ChangeState() }); }
    std::vector<Entry> entries;
};

// The kind and the flags are two separate words, and a new object starts out unchanged.
TEST(OverlayObject, KindAndFlagWord)
{
    const TestObject mark;
    EXPECT_EQ(mark.KindWord(), 0x60000000u);
    EXPECT_EQ(mark.Kind(), COverlayObject::kMark);
    EXPECT_EQ(mark.FlagWord(), COverlayObject::kStandaloneMark);
    EXPECT_EQ(mark.ChangeState(), COverlayObject::kUnchanged);
}

TEST(OverlayObject, EveryChangeIsPublishedUntilTheObjectIsDeleted)
{
    OverlayLog log;
    auto object = std::make_unique<TestObject>();
    // Kept for the comparison at the end, when the object itself is gone.
    const COverlayObject* address = object.get();
    object->NotifyChanged(COverlayObject::kGeometryChanged);
    object->NotifyChanged(COverlayObject::kAttributesChanged);
    object->NotifyChanged(COverlayObject::kDeleted);
    // Comes after the deletion, so neither the state nor the log may change: four notifications
    // and a destructor give three entries.
    object->NotifyChanged(COverlayObject::kGeometryChanged);
    EXPECT_EQ(object->ChangeState(), COverlayObject::kDeleted);
    object.reset();
    ASSERT_EQ(log.entries.size(), 3u) << "nothing after the deletion, not even from the destructor";
    EXPECT_EQ(log.entries[0].state, COverlayObject::kGeometryChanged);
    EXPECT_EQ(log.entries[1].state, COverlayObject::kAttributesChanged);
    EXPECT_EQ(log.entries[2].state, COverlayObject::kDeleted);
    EXPECT_EQ(log.entries[2].object, address);
}

// No deletion is announced by hand here, so the second entry must come from the destructor.
TEST(OverlayObject, DestroyingPublishesTheDeletionOnce)
{
    OverlayLog log;
    {
        TestObject object;
        object.NotifyChanged(COverlayObject::kGeometryChanged);
    }
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].state, COverlayObject::kDeleted);
}

TEST(OverlayObject, WithoutListenersNothingIsPublished)
{
    // The channel is null while no listener exists, which holds here because the logs of the other
    // tests are locals. The state must still be updated without anyone to tell.
    ASSERT_EQ(Listener<COverlayObject>::Channel(), nullptr);
    TestObject object;
    object.NotifyChanged(COverlayObject::kGeometryChanged);
    EXPECT_EQ(object.ChangeState(), COverlayObject::kGeometryChanged);
}

TEST(OverlayObject, AnAnnouncementReachesOneListenerAndKeepsADeletion)
{
    OverlayLog everyone;
    OverlayLog one;
    TestObject object;
    // Announce calls the given listener directly, so the other log, although on the channel, stays
    // empty.
    object.Announce(COverlayObject::kAttributesChanged, one);
    EXPECT_EQ(object.ChangeState(), COverlayObject::kAttributesChanged);
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.entries[0].state, COverlayObject::kAttributesChanged);
    EXPECT_TRUE(everyone.entries.empty()) << "not published";

    object.NotifyChanged(COverlayObject::kDeleted);
    object.Announce(COverlayObject::kGeometryChanged, one);
    EXPECT_EQ(object.ChangeState(), COverlayObject::kDeleted) << "a deletion is final";
}

} // namespace
