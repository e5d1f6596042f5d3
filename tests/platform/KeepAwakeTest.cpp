/*
 * Checks which flags follow from a set of inputs and that UpdateKeepAwake() hands the outcome to
 * the backend. It asks the input source, returns the flags and calls Apply() with the two
 * requirements, which the recording backend logs. Source and backend are shared by the whole
 * process, so the tests that set them reset them at their end.
 */
#include "platform/KeepAwake.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Requirement {
    bool system;
    bool display;
    bool operator==(const Requirement&) const = default;
};

class RecordingBackend : public KeepAwakeBackend {
public:
    explicit RecordingBackend(std::vector<Requirement>& log)
        : m_log(log)
    { }
    void Apply(bool keepSystemAwake, bool keepDisplayOn) override
    {
        m_log.push_back({ keepSystemAwake, keepDisplayOn });
    }

private:
    // Belongs to the test, which reads it after the updates and must keep it longer than the
    // backend.
    std::vector<Requirement>& m_log;
};

TEST(KeepAwake, FlagsFollowTheSettingsAndRunningWork)
{
    struct Case {
        KeepAwakeInputs inputs;
        std::uint32_t flags;
    };
    const std::uint32_t c = KeepAwakeContinuous;
    const std::uint32_t s = KeepAwakeSystem;
    const std::uint32_t d = KeepAwakeDisplay;
    // The second and third inputs count only together: either alone leaves c, both give c | s. The
    // display flag appears only in rows where the first input is on.
    const Case cases[] = {
        { { false, false, false, false }, c },
        { { true, false, false, false }, c | s | d },
        { { false, false, false, true }, c | s },
        { { false, true, false, false }, c },
        { { false, false, true, false }, c },
        { { false, true, true, false }, c | s },
        { { true, true, true, true }, c | s | d },
    };
    for (const Case& testCase : cases) {
        const KeepAwakeInputs& i = testCase.inputs;
        EXPECT_EQ(KeepAwakeFlags(i), testCase.flags)
            << i.screenKeepAlive << i.recordInBackground << i.recordingTrack << i.downloadRunning;
    }
}

TEST(KeepAwake, UpdateAppliesTheGatheredInputsToTheBackend)
{
    std::vector<Requirement> applied;
    SetKeepAwakeBackend(std::make_unique<RecordingBackend>(applied));

    KeepAwakeInputs inputs;
    // Captured by reference, so each later change is seen at the next update without setting the
    // source again.
    SetKeepAwakeInputSource([&] { return inputs; });
    EXPECT_EQ(UpdateKeepAwake(), KeepAwakeContinuous);
    inputs.downloadRunning = true;
    EXPECT_EQ(UpdateKeepAwake(), KeepAwakeContinuous | KeepAwakeSystem);
    inputs.screenKeepAlive = true;
    UpdateKeepAwake();
    // With nothing left on, the backend must still be called, or the earlier requirement would
    // stay in force.
    inputs = {};
    UpdateKeepAwake();

    const std::vector<Requirement> expected { { false, false }, { true, false }, { true, true }, { false, false } };
    EXPECT_EQ(applied, expected) << "nothing left on clears an earlier requirement";

    // The source and the backend refer to locals of this test, so both are dropped before it
    // returns.
    SetKeepAwakeInputSource({});
    SetKeepAwakeBackend(nullptr);
}

TEST(KeepAwake, WithoutASessionBusTheDefaultBackendDoesNothing)
{
    SetKeepAwakeBackend(nullptr);
    SetKeepAwakeInputSource([] { return KeepAwakeInputs { true, true, true, true }; });
    EXPECT_EQ(UpdateKeepAwake(), KeepAwakeContinuous | KeepAwakeSystem | KeepAwakeDisplay);
    SetKeepAwakeInputSource({});
    SetKeepAwakeBackend(nullptr);
}

} // namespace
