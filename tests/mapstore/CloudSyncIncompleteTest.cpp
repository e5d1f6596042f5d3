// A route of one waypoint or a track of one point that the user made on one
// device and synced stays on both devices, as a save keeps it, whether or
// not the reply carries other records of its list; neither names it.

#include "tests/mapstore/CloudSyncTwoDevices.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

struct IncompleteCase {
    const char* name;
    // A's change: "start:<kind>:<name>" (see MakeChanges of the child).
    const char* started;
    // "<kind>:<name>", as a step lists the live objects.
    const char* listed;
    // B's change, synced before A's so that A's reply carries it; "" for
    // none.
    const char* syncedBefore;
};

void PrintTo(const IncompleteCase& c, std::ostream* out)
{
    *out << c.name;
}

// The lines of the step's boxes that name objects removed as incomplete.
std::vector<std::string> RemovedLines(const StepReport& report)
{
    std::vector<std::string> removed;
    for (const std::string& box : report.boxes) {
        for (const QString& line : QString::fromStdString(box).split("\\n")) {
            if (line.startsWith("Removed as incomplete"))
                removed.push_back(line.toStdString());
        }
    }
    return removed;
}

class CloudSyncIncomplete : public ::testing::TestWithParam<IncompleteCase> { };

TEST_P(CloudSyncIncomplete, BothDevicesKeepIt)
{
    const IncompleteCase& c = GetParam();
    TwoDevices devices(std::string("incomplete-") + c.name, 0.0);
    ASSERT_TRUE(devices.Run("A", "").done);
    ASSERT_TRUE(devices.Run("B", c.syncedBefore).done);
    const std::pair<const char*, const char*> steps[] = { { "A", c.started }, { "B", "" }, { "A", "" } };
    for (const auto& [device, change] : steps) {
        SCOPED_TRACE(std::string(device) + " " + change);
        const StepReport report = devices.Run(device, change);
        ASSERT_TRUE(report.ended) << report.output;
        EXPECT_TRUE(report.done) << report.output;
        EXPECT_EQ(std::count(report.live.begin(), report.live.end(), c.listed), 1) << report.output;
        EXPECT_EQ(RemovedLines(report), std::vector<std::string> {}) << report.output;
    }
}

const IncompleteCase kIncompleteCases[] = {
    { "OnePointTrack", "start:track:OnePoint", "track:OnePoint", "" },
    { "OnePointTrackBesideAReceivedTrack", "start:track:OnePoint", "track:OnePoint", "add:track:Track 1" },
    { "OneWaypointRoute", "start:route:OneWaypoint", "route:OneWaypoint", "" },
    { "OneWaypointRouteBesideAReceivedRoute", "start:route:OneWaypoint", "route:OneWaypoint", "add:route:Route 1" },
};

INSTANTIATE_TEST_SUITE_P(Incomplete, CloudSyncIncomplete, ::testing::ValuesIn(kIncompleteCases),
    [](const ::testing::TestParamInfo<IncompleteCase>& param) { return std::string(param.param.name); });

} // namespace
