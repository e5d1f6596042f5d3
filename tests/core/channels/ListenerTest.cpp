/*
 * Checks how a listener channel delivers messages: calling order, stop flag, publish time, the
 * channel's lifetime and changes to the subscriptions while a publication runs. Constructing a
 * recorder subscribes it and destroying it unsubscribes it, so scopes and declaration order decide
 * who is called. Recorders add their names to one shared list, cleared before each fixture test,
 * and can run an action from inside the call. The last test uses the underlying priority list
 * directly.
 */
#include "core/channels/Listener.h"
#include "core/clock/ProgramClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Message {
    int value = 0;
};

// Kept outside the recorders, so the call of a subscriber that is destroyed midway stays on
// record.
std::vector<std::string> g_calls;

// A subscriber that records its calls and runs an optional action inside
// OnUpdate.
class Recorder final : public Listener<Message> {
public:
    explicit Recorder(std::string name, int priority = 0)
        : Listener<Message>(priority)
        , m_name(std::move(name))
    { }
    ~Recorder() = default;

    void OnUpdate(Message&) override
    {
        // The name is recorded before the action runs, because the action may destroy this object
        // and m_name with it.
        g_calls.push_back(m_name);
        // A copy, so that the action may destroy this subscriber.
        if (const auto run = action)
            run();
    }

    std::function<void()> action;

private:
    std::string m_name;
};

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // Withdraws the clock a test has set, so that it does not reach the next test.
    void TearDown() override { SetWallClockSource(nullptr); }

    // True when a subscriber set the stop flag during this publication, false otherwise, also when
    // nobody is subscribed.
    static bool Publish()
    {
        Message message;
        return Listener<Message>::Publish(message);
    }
};

TEST_F(ListenerTest, PublishesInPriorityThenSubscriptionOrder)
{
    Recorder first("first");
    Recorder second("second");
    Recorder third("third");
    // Subscribed fourth but called first: priority comes before subscription order, which only
    // decides between equal priorities.
    Recorder high("high", 5);
    Recorder low("low", -1);
    EXPECT_FALSE(Publish());
    EXPECT_EQ(g_calls, (std::vector<std::string> { "high", "first", "second", "third", "low" }));
}

TEST_F(ListenerTest, TheStopFlagSkipsLaterSubscribersAndStaysSet)
{
    Recorder first("first");
    Recorder second("second");
    Recorder third("third");
    second.action = [] { Listener<Message>::Channel()->stop = true; };
    EXPECT_TRUE(Publish());
    EXPECT_TRUE(Listener<Message>::Channel()->stop);
    EXPECT_EQ(g_calls, (std::vector<std::string> { "first", "second" }));

    second.action = nullptr;
    g_calls.clear();
    EXPECT_FALSE(Publish()) << "every publication clears the flag first";
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(ListenerTest, TheLastSubscriberSettingStopIsReported)
{
    Recorder only("only");
    // Nobody is left to skip here, so the result has to come from the flag itself and not from a
    // subscriber having been passed over.
    only.action = [] { Listener<Message>::Channel()->stop = true; };
    EXPECT_TRUE(Publish());
}

// At file scope, so that the clock source can read it without a capture.
double g_wallClock = 1000.0;

TEST_F(ListenerTest, PublishTimeIsFixedForOnePublication)
{
    SetWallClockSource([] { return g_wallClock; });
    Recorder first("first");
    Recorder second("second");
    Recorder third("third");
    std::vector<double> times;
    first.action = [&] { times.push_back(Listener<Message>::Channel()->PublishTime()); };
    // Moves the clock between the two readings. In the first publication it goes from 1000 to
    // 1001, yet the third subscriber still reads 1000; the second publication starts at 1001 and
    // keeps that while the clock goes to 1002.
    second.action = [&] { g_wallClock += 1.0; };
    third.action = [&] { times.push_back(Listener<Message>::Channel()->PublishTime()); };
    Publish();
    Publish();
    EXPECT_EQ(times, (std::vector<double> { 1000.0, 1000.0, 1001.0, 1001.0 }));
}

TEST_F(ListenerTest, TheChannelLivesAsLongAsItsSubscribers)
{
    EXPECT_EQ(Listener<Message>::Channel(), nullptr);
    EXPECT_FALSE(Publish()) << "publishing without subscribers does nothing";
    {
        Recorder one("one");
        ASSERT_NE(Listener<Message>::Channel(), nullptr);
        {
            // The end of this inner scope removes one of two subscribers, which must not take the
            // channel away from the other.
            Recorder two("two");
        }
        EXPECT_NE(Listener<Message>::Channel(), nullptr);
    }
    EXPECT_EQ(Listener<Message>::Channel(), nullptr);
    Recorder again("again");
    EXPECT_NE(Listener<Message>::Channel(), nullptr);
    Publish();
    EXPECT_EQ(g_calls, (std::vector<std::string> { "again" }));
}

// Changes made to the subscriptions from inside OnUpdate, and the order of
// calls they must give. Runs under AddressSanitizer in the test script.
TEST_F(ListenerTest, SurvivesChangesMadeDuringAPublication)
{
    struct Case {
        const char* name;
        // Gets an array of four slots, the last one empty for a subscriber added later. The
        // actions capture the pointer to it, which stays valid because the array outlives the
        // publication.
        std::function<void(std::unique_ptr<Recorder>* recorders)> arrange;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "a subscriber destroys itself", [](std::unique_ptr<Recorder>* r) { r[1]->action = [r] { r[1].reset(); }; },
            { "a", "b", "c" } },
        { "a subscriber destroys the next one",
            [](std::unique_ptr<Recorder>* r) { r[0]->action = [r] { r[1].reset(); }; }, { "a", "c" } },
        { "a subscriber destroys an earlier one",
            [](std::unique_ptr<Recorder>* r) { r[2]->action = [r] { r[0].reset(); }; }, { "a", "b", "c" } },
        { "a subscriber destroys every subscriber, itself included",
            [](std::unique_ptr<Recorder>* r) {
                // The action's own subscriber goes last, so the channel loses its final subscriber
                // while its publication is still running.
                r[0]->action = [r] {
                    r[2].reset();
                    r[1].reset();
                    r[0].reset();
                };
            },
            { "a" } },
        { "a subscriber adds a new one at the end",
            [](std::unique_ptr<Recorder>* r) { r[0]->action = [r] { r[3] = std::make_unique<Recorder>("d"); }; },
            { "a", "b", "c", "d" } },
        { "a nested publication on the same channel",
            [](std::unique_ptr<Recorder>* r) {
                r[1]->action = [r] {
                    // Clearing the action stops the inner publication from nesting again. The
                    // outer one calls a and b, the inner one a and b, and the outer one then finds
                    // nobody after b, since c is gone.
                    r[1]->action = nullptr;
                    r[2].reset();
                    Message inner;
                    Listener<Message>::Publish(inner);
                };
            },
            { "a", "b", "a", "b" } },
    };
    for (const Case& c : cases) {
        g_calls.clear();
        std::unique_ptr<Recorder> recorders[4];
        recorders[0] = std::make_unique<Recorder>("a");
        recorders[1] = std::make_unique<Recorder>("b");
        recorders[2] = std::make_unique<Recorder>("c");
        c.arrange(recorders);
        Publish();
        EXPECT_EQ(g_calls, c.calls) << c.name;
        for (auto& recorder : recorders)
            recorder.reset();
        // A channel still present here would mean that a change made during the publication had
        // left a subscription behind.
        EXPECT_EQ(Listener<Message>::Channel(), nullptr) << c.name;
    }
}

TEST_F(ListenerTest, ANewSubscriberAfterTheChannelEmptiedMidPublicationGetsAFreshChannel)
{
    auto only = std::make_unique<Recorder>("only");
    std::unique_ptr<Recorder> successor;
    // The channel ends with its only subscriber although its publication is still running. The
    // successor joins a new channel, so the running publication does not call it and only the next
    // one does.
    only->action = [&] {
        only.reset();
        EXPECT_EQ(Listener<Message>::Channel(), nullptr);
        successor = std::make_unique<Recorder>("successor");
    };
    Publish();
    EXPECT_EQ(g_calls, (std::vector<std::string> { "only" }));
    Publish();
    EXPECT_EQ(g_calls, (std::vector<std::string> { "only", "successor" }));
}

TEST(PriorityList, PushBackAndPopBackServeAsAQueue)
{
    PriorityList list;
    PriorityListNode a, b;
    EXPECT_EQ(list.PopBack(), nullptr);
    list.PushBack(&a, list.Sentinel());
    list.PushBack(&b, list.Sentinel());
    EXPECT_EQ(list.First(), &a);
    // PopBack takes from the end, so b, pushed last, comes out before a, and both are the caller's
    // own nodes.
    EXPECT_EQ(list.PopBack(), &b);
    EXPECT_EQ(list.PopBack(), &a);
    EXPECT_TRUE(list.Empty());
}

} // namespace
