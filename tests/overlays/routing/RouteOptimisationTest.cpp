#include "overlays/routing/RouteOptimisation.h"

#include "core/channels/Listener.h"
#include "core/web/Endpoints.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/routing/Directions.h"
#include "platform/Folders.h"
#include "shell/Busy.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

const char* const kPath = "/cgi-bin/directions.cgi";

// What the stand-in service read from a request body.
struct DecodedRequest {
    std::string mode;
    std::vector<std::pair<double, double>> points; // (longitude, latitude)
    std::size_t bytes = 0;
};

// Copies the next value out of the body and moves position past it. With too few bytes left it
// returns false and leaves position and value alone, so DecodeBody can give up at once. memcpy
// copes with unaligned values: after the mode "walking" the count starts at byte 11.
template <typename T> bool Take(const QByteArray& body, std::size_t& position, T& value)
{
    if (position + sizeof value > static_cast<std::size_t>(body.size()))
        return false;
    std::memcpy(&value, body.constData() + position, sizeof value);
    position += sizeof value;
    return true;
}

// u32 length, the mode's bytes, u32 count, count x (f64 lon, f64 lat),
// little-endian (as this machine is), and nothing more.
std::optional<DecodedRequest> DecodeBody(const QByteArray& body)
{
    DecodedRequest request;
    std::size_t position = 0;
    std::uint32_t length = 0;
    // The operands run left to right, so Take has already moved position past the length when the
    // last operand uses it. That operand keeps the assign below inside the body. A body that ends
    // right after the mode passes here and fails at the count.
    if (!Take(body, position, length) || length > 16 || position + length > static_cast<std::size_t>(body.size()))
        return std::nullopt;
    request.mode.assign(body.constData() + position, length);
    position += length;
    std::uint32_t count = 0;
    if (!Take(body, position, count))
        return std::nullopt;
    // The count is not checked beforehand: one that is too large ends at the first Take that finds
    // too few bytes, so points never grows beyond what the body holds.
    for (std::uint32_t i = 0; i < count; ++i) {
        double lon = 0, lat = 0;
        if (!Take(body, position, lon) || !Take(body, position, lat))
            return std::nullopt;
        request.points.emplace_back(lon, lat);
    }
    // Bytes left over make the whole body bad. For "walking" and two points the sum is 4 + 7 + 4 +
    // 2 x 16 = 47, the size the first test expects.
    if (position != static_cast<std::size_t>(body.size()))
        return std::nullopt;
    request.bytes = position;
    return request;
}

struct Step {
    std::string points;
    std::string maneuver;
};

// The texts go into the document as they are, entities and all.
struct ReplyTexts {
    std::string summary = "Kade and Dijkweg";
    std::string startAddress = "Kade 1, Lemmer";
    std::string endAddress = "Dijkweg 40, Lemmer";
    std::string duration = "6 mins";
};

// Builds one route of one leg with the steps in the order given. An empty list still gives a
// well-formed document with a leg that has no steps, which one of the failure cases relies on.
QByteArray OkReply(const std::vector<Step>& steps, const ReplyTexts& texts = {})
{
    std::string xml = "<?xml version=\"1.0\"?>\n<DirectionsResponse><status>OK</status><route>"
                      "<summary>"
        + texts.summary + "</summary><leg>";
    for (const Step& step : steps)
        xml += "<step><maneuver>" + step.maneuver + "</maneuver><polyline><points>" + step.points
            + "</points></polyline></step>";
    xml += "<duration><value>360</value><text>" + texts.duration + "</text></duration><start_address>"
        + texts.startAddress + "</start_address><end_address>" + texts.endAddress
        + "</end_address></leg></route></DirectionsResponse>\n";
    return QByteArray::fromStdString(xml);
}

// The encoded points from 52 N 5 E (or the start given), 0.001 degree east
// each, alternately 0.001 degree north and south: none is thinned away.
std::string Zigzag(std::size_t points, std::string encoded = "_gk|H_qo]")
{
    // Counts from 1 because the start is itself a point: 3 points append one pair north and one
    // pair south, which ends back on the start's latitude. For 0 or 1 the start alone is returned.
    for (std::size_t i = 1; i < points; ++i)
        encoded += i % 2 ? "gEgE" : "fEgE";
    return encoded;
}

// The tests expect the two steps to join at 52.002 N 5.000 E in a single waypoint, which carries
// the second step's text.
const std::vector<Step> kLemmerSteps = {
    { "_gk|H_qo]gESgER", "Head north on Kade" },
    { "osk|H_qo]?wQoK?", "Turn right onto Dijkweg" },
};

// A stand-in directions service on the loopback interface, the route
// directions endpoint pointed at it, the busy indicator and message boxes
// recorded, and empty managers and undo slot around each test.
class RouteOptimisationTest : public ::testing::Test {
protected:
    RouteOptimisationTest()
    {
        SetEndpoint(WebService::RouteDirections, { false, LoopbackHttpServer::Host(), server.Port() });
        // The handler returns reply as it stands when the request comes in, so a test can change
        // it between requests. A body that DecodeBody turns down gets a 400 and is not recorded,
        // so decoded_ holds well-formed requests only.
        server.AddPostHandler(kPath, [this](const LoopbackHttpServer::Request& request) {
            const std::optional<DecodedRequest> decoded = DecodeBody(request.body);
            if (!decoded)
                return LoopbackHttpServer::Response { 400, "bad body" };
            decoded_.push_back(*decoded);
            return reply;
        });
        // The count is 1 while a request runs and must be back at 0 afterwards; anything else
        // means that start and end were not paired. busyText is not cleared at the end, so it can
        // still be checked once the request is over.
        SetBusyHandlers(
            [this](const std::string& text) {
                ++busy;
                busyText = text;
            },
            [this] { --busy; });
    }
    ~RouteOptimisationTest() override
    {
        // Abandoning comes first, while the busy handlers are still set: a test that failed early
        // may leave a request running, and giving it up calls the end handler. The handlers
        // capture this, so they must be unset before the fixture is gone.
        AbandonRouteOptimisation();
        SetBusyHandlers(nullptr, nullptr);
    }

    // Takes (latitude, longitude) pairs, the reverse of the order in DecodedRequest. Waypoint
    // names count from 1, as the size is read before the push: "R1" gets "R1-1" and "R1-2". The
    // manager takes over the route, and the reference returned is to the one it holds.
    COverlayRoute& MakeRoute(const std::string& name, const std::vector<std::pair<double, double>>& latLons)
    {
        auto made = std::make_unique<COverlayRoute>();
        made->name = name;
        for (const auto& [lat, lon] : latLons) {
            std::unique_ptr<COverlayMark> waypoint = MarkManager().NewWaypoint();
            waypoint->latitude = lat;
            waypoint->longitude = lon;
            waypoint->name = name + "-" + std::to_string(made->waypoints.size() + 1);
            made->waypoints.push_back(std::move(waypoint));
        }
        made->AdoptWaypoints();
        return MarkManager().AppendRoute(std::move(made));
    }

    COverlayRoute& LemmerRoute() { return MakeRoute("R1", { { 52.000, 5.000 }, { 52.004, 5.003 } }); }

    // Starts and waits for the answer to arrive.
    void Optimise(COverlayRoute& route, const char* mode = kTravelWalking)
    {
        // A start that is refused, as for a route that is too long, leaves nothing running, so the
        // wait ends at once. A failed ASSERT leaves only this helper, and the calling test goes on
        // with its own checks.
        StartRouteOptimisation({}, mode, route);
        ASSERT_TRUE(WaitUntil([] { return !IsRouteOptimisationRunning(); }));
    }

    static void ExpectPositions(const COverlayRoute& route, const std::vector<std::pair<double, double>>& latLons)
    {
        // A wrong count ends the helper here, since the loop indexes latLons by the route's
        // waypoints. The loop checks the back pointer as well, because waypoints are taken out of
        // the route and put back into it.
        ASSERT_EQ(route.waypoints.size(), latLons.size()) << route.name;
        std::size_t i = 0;
        for (const auto& waypoint : route.waypoints) {
            EXPECT_DOUBLE_EQ(waypoint->latitude, latLons[i].first) << route.name << " waypoint " << i;
            EXPECT_DOUBLE_EQ(waypoint->longitude, latLons[i].second) << route.name << " waypoint " << i;
            EXPECT_EQ(waypoint->route, &route);
            ++i;
        }
    }

    // Loads the files: the routes, the first "R1" as LemmerRoute made it.
    static void ExpectOriginalLoaded(std::size_t routes)
    {
        // Callers empty the manager with DeleteAll first, so that what is checked here comes from
        // the files and not from memory.
        ASSERT_TRUE(MarkManager().Load());
        ASSERT_EQ(MarkManager().GetRoutes().size(), routes);
        const COverlayRoute& loaded = *MarkManager().GetRoutes().front();
        EXPECT_EQ(loaded.name, "R1");
        EXPECT_TRUE(loaded.visible);
        ExpectPositions(loaded, { { 52.000, 5.000 }, { 52.004, 5.003 } });
    }

    // Members are destroyed in reverse order, so clean outlives the server and the recorded boxes.
    // A test that leaves reply alone gets the good answer of two steps.
    CleanManagers clean;
    LoopbackHttpServer server;
    LoopbackHttpServer::Response reply { 200, OkReply(kLemmerSteps) };
    std::vector<DecodedRequest> decoded_;
    RecordedMessageBoxes boxes;
    int busy = 0;
    std::string busyText;
};

TEST_F(RouteOptimisationTest, AnOkReplyReshapesTheRouteAndRevertRestoresIt)
{
    COverlayRoute& route = LemmerRoute();
    Optimise(route);

    ASSERT_EQ(decoded_.size(), 1u);
    EXPECT_EQ(decoded_[0].bytes, 47u);
    EXPECT_EQ(decoded_[0].mode, "walking");
    // Longitude comes first on the wire, so these pairs are the reverse of those in LemmerRoute.
    const std::vector<std::pair<double, double>> sent { { 5.000, 52.000 }, { 5.003, 52.004 } };
    EXPECT_EQ(decoded_[0].points, sent);

    // The streamed text is evaluated only when the check fails, and then there is a box for
    // front() to return.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(busyText, "Online route optimization");
    EXPECT_TRUE(route.visible);
    EXPECT_EQ(route.name, "Kade and Dijkweg");
    EXPECT_EQ(route.comment, "Duration 6 mins");
    // Step 1's middle point, 6.9 m off its line, is thinned away.
    ExpectPositions(route, { { 52.000, 5.000 }, { 52.002, 5.000 }, { 52.002, 5.003 }, { 52.004, 5.003 } });
    struct Expected {
        const char* name;
        const char* icon;
        QColor colour;
    };
    // The addresses name the first and last waypoints, and the second step's text names the
    // waypoint where that step begins. "Head north on Kade" therefore appears nowhere, its place
    // being taken by the start address, and the bend inside the second step has neither name nor
    // icon.
    const Expected expected[] = {
        { "Kade 1, Lemmer", "Flag", QColor(0, 200, 0) },
        { "Turn right onto Dijkweg", "Flag", QColor(0, 200, 0) },
        { "", "None", QColor(0, 0, 0) },
        { "Dijkweg 40, Lemmer", "Flag", QColor(0, 200, 0) },
    };
    std::size_t i = 0;
    for (const auto& waypoint : route.waypoints) {
        EXPECT_EQ(waypoint->name, expected[i].name) << i;
        EXPECT_EQ(waypoint->iconName, expected[i].icon) << i;
        EXPECT_EQ(waypoint->colour, expected[i].colour) << i;
        ++i;
    }
    EXPECT_TRUE(IsRouteOptimised(&route));

    RevertRouteOptimisation({}, route);
    ExpectPositions(route, { { 52.000, 5.000 }, { 52.004, 5.003 } });
    EXPECT_EQ(route.waypoints.front()->name, "R1-1");
    EXPECT_FALSE(IsRouteOptimised(&route));
    EXPECT_TRUE(boxes.boxes.empty());

    // The first revert used up the undo, so this one finds nothing to put back, says so and must
    // leave the route alone.
    RevertRouteOptimisation({}, route);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Problem");
    EXPECT_EQ(boxes.boxes[0].text, "Cannot undo optimization on this route.");
    ExpectPositions(route, { { 52.000, 5.000 }, { 52.004, 5.003 } });
}

// The reply's texts are XML: entities and character references reach the
// route's name, comment and waypoint names as the characters they stand for.
TEST_F(RouteOptimisationTest, TheRepliesTextsAreDecoded)
{
    const std::vector<Step> steps = {
        { kLemmerSteps[0].points, "Head north on Kade &amp; Zuid" },
        { kLemmerSteps[1].points, "Turn &quot;right&quot; onto &lt;Dijkweg&gt;" },
    };
    // Besides named entities, both forms of character reference are covered: hexadecimal 26 is the
    // ampersand and decimal 109 the letter m, so the duration comes out as "6 mins".
    ReplyTexts texts;
    texts.summary = "Kade &amp; Dijkweg";
    texts.startAddress = "Kade 1, Lemmer &#x26; Sneek";
    texts.endAddress = "Dijk&apos;weg 40, Lemmer";
    texts.duration = "6 &#109;ins";
    reply = { 200, OkReply(steps, texts) };
    COverlayRoute& route = LemmerRoute();
    Optimise(route);

    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(route.name, "Kade & Dijkweg");
    EXPECT_EQ(route.comment, "Duration 6 mins");
    std::vector<std::string> names;
    for (const auto& waypoint : route.waypoints)
        names.push_back(waypoint->name);
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "Kade 1, Lemmer & Sneek", "Turn \"right\" onto <Dijkweg>", "", "Dijk'weg 40, Lemmer" }));
}

TEST_F(RouteOptimisationTest, AFailedRequestPutsTheWaypointsBackAndSaysWhy)
{
    const std::string twentyTildes = std::string(20, '~') + "?";
    struct Case {
        const char* label;
        LoopbackHttpServer::Fault fault;
        LoopbackHttpServer::Response reply;
        std::string message;
    };
    const std::string failed = "Communication with the server failed:\n";
    using Fault = LoopbackHttpServer::Fault;
    // Keeps a good first step and varies only the points of the second, so these cases also show
    // that one bad step spoils the whole reply and no partial route is taken.
    const auto withPoints = [](const std::string& points) {
        return OkReply({ kLemmerSteps[0], { points, "Broken" } });
    };
    // The two cases with a server fault carry a good reply, so only the fault can make them fail.
    // In the last case both steps are within the limit by themselves, with half the limit plus one
    // points each; joined at their shared point they make one waypoint too many.
    const Case cases[] = {
        { "zero results", Fault::None,
            { 200,
                "<DirectionsResponse><status>ZERO_RESULTS</status>"
                "<error_message>No route found.</error_message></DirectionsResponse>" },
            "Status: ZERO_RESULTS No route found." },
        { "html page", Fault::None, { 200, "<html><body>Maintenance</body></html>" }, "Corrupt response" },
        { "server error", Fault::ServerError, { 200, OkReply(kLemmerSteps) },
            failed + "Error transferring " + server.BaseUrl() + kPath + " - server replied: Internal Server Error" },
        { "reset", Fault::Reset, { 200, OkReply(kLemmerSteps) }, failed + "Connection closed" },
        { "empty", Fault::None, { 200, "" }, failed + "The server's answer was empty" },
        { "ends inside a value", Fault::None, { 200, withPoints("_p~iF~ps|U_") }, "Corrupt response" },
        { "lone latitude", Fault::None, { 200, withPoints("_p~iF") }, "Corrupt response" },
        { "too many groups", Fault::None, { 200, withPoints(twentyTildes) }, "Corrupt response" },
        { "91 degrees north", Fault::None, { 200, withPoints("_mljP_qo]") }, "Corrupt response" },
        { "longitudes 300 and 359 east", Fault::None, { 200, withPoints("_gk|H_w`fx@gE_mbgJ") }, "Corrupt response" },
        { "180.00001 degrees west", Fault::None, { 200, withPoints("_gk|H_qo]gE`ychb@") }, "Corrupt response" },
        { "no points", Fault::None, { 200, withPoints("") }, "Corrupt response" },
        { "no route", Fault::None, { 200, "<DirectionsResponse><status>OK</status></DirectionsResponse>" },
            "Corrupt response" },
        { "route without a leg", Fault::None,
            { 200,
                "<DirectionsResponse><status>OK</status><route><summary>Kade</summary></route></DirectionsResponse>" },
            "Corrupt response" },
        { "leg without steps", Fault::None, { 200, OkReply({}) }, "Corrupt response" },
        { "one step of one point", Fault::None, { 200, OkReply({ { "_gk|H_qo]", "Head north" } }) },
            "Corrupt response" },
        { "a step of too many points", Fault::None,
            { 200, OkReply({ { Zigzag(kMaxDirectionsWaypoints + 1), "Weave" } }) }, "Corrupt response" },
        { "steps of too many waypoints", Fault::None,
            { 200,
                OkReply({ { Zigzag(kMaxDirectionsWaypoints / 2 + 1), "Weave" },
                    { Zigzag(kMaxDirectionsWaypoints / 2 + 1, "_gk|H_upzA"), "Weave on from 15 E" } }) },
            "Corrupt response" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarkManager().DeleteAll();
        boxes.boxes.clear();
        // Set on each pass, None included, so that the fault of an earlier case does not carry
        // over to the next.
        server.SetFault(kPath, c.fault);
        reply = c.reply;
        COverlayRoute& route = LemmerRoute();
        Optimise(route);

        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Problem");
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        ExpectPositions(route, { { 52.000, 5.000 }, { 52.004, 5.003 } });
        EXPECT_EQ(route.name, "R1");
        EXPECT_TRUE(route.visible);
        EXPECT_FALSE(IsRouteOptimised(&route));
        EXPECT_EQ(busy, 0);
    }
}

TEST_F(RouteOptimisationTest, ARouteOfAsManyWaypointsAsTheLimitIsTaken)
{
    // The steps share one point, so half the limit plus one and half the limit add up to exactly
    // the limit. The second step's start is fixed at 15 E, which the first reaches after 10 /
    // 0.001 = 10000 moves. That fits a limit of 20000; with another limit the encoded start has to
    // change too, here and in the failure case above.
    reply = { 200,
        OkReply({ { Zigzag(kMaxDirectionsWaypoints / 2 + 1), "Weave" },
            { Zigzag(kMaxDirectionsWaypoints / 2, "_gk|H_upzA"), "Weave on from 15 E" } }) };
    COverlayRoute& route = LemmerRoute();
    Optimise(route);

    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    ASSERT_EQ(route.waypoints.size(), kMaxDirectionsWaypoints);
    EXPECT_DOUBLE_EQ(route.waypoints.back()->longitude, 5.0 + 0.001 * (kMaxDirectionsWaypoints - 1));
    EXPECT_TRUE(IsRouteOptimised(&route));
}

// Gives (latitude, longitude) pairs in route order, the form ExpectPositions takes, so that a
// snapshot can be compared with the route later.
std::vector<std::pair<double, double>> Positions(const COverlayRoute& route)
{
    std::vector<std::pair<double, double>> positions;
    for (const auto& waypoint : route.waypoints)
        positions.emplace_back(waypoint->latitude, waypoint->longitude);
    return positions;
}

// An edit the undo slot did not make ends the slot: the revert then keeps
// what the edit made, the waypoints of a route joined on above all.
TEST_F(RouteOptimisationTest, AnEditOfTheOptimisedRouteEndsItsUndo)
{
    struct Case {
        const char* label;
        std::function<void(COverlayRoute&)> edit;
        bool ends;
    };
    const Case cases[] = {
        { "a route joined onto its end",
            [this](COverlayRoute& route) {
                // R2 starts where the optimised route ends. The ASSERT below leaves only this
                // lambda, not the test.
                COverlayRoute& other = MakeRoute("R2", { { 52.004, 5.003 }, { 52.010, 5.010 } });
                MarkManager().JoinRoutes(route, other);
                ASSERT_TRUE(other.deleted);
            },
            true },
        { "split",
            [](COverlayRoute& route) { MarkManager().SplitRouteAt(route, **std::next(route.waypoints.begin())); },
            true },
        { "a waypoint deleted",
            [](COverlayRoute& route) { MarkManager().DeleteMark(std::next(route.waypoints.begin())->get()); }, true },
        { "a waypoint moved",
            [](COverlayRoute& route) {
                // The field is written directly, so the edit has to be made known by hand with the
                // two calls that follow.
                route.waypoints.back()->latitude += 0.001;
                route.Touch();
                route.NotifyChanged(COverlayObject::kGeometryChanged);
            },
            true },
        { "reversed", [](COverlayRoute& route) { route.Reverse(); }, true },
        { "hidden and shown",
            [](COverlayRoute& route) {
                // This announces the same kGeometryChanged as the moved waypoint does, yet the
                // undo must survive. The notification alone therefore cannot be what ends the
                // slot.
                route.SetVisible(false);
                route.NotifyChanged(COverlayObject::kGeometryChanged);
                route.SetVisible(true);
                route.NotifyChanged(COverlayObject::kGeometryChanged);
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarkManager().DeleteAll();
        boxes.boxes.clear();
        COverlayRoute& route = LemmerRoute();
        Optimise(route);
        // Checked before the edit because the split and the deletion both take the second
        // waypoint.
        ASSERT_EQ(route.waypoints.size(), 4u);
        c.edit(route);
        // Taken after the edit and before the revert, so the last check shows that a refused
        // revert changes nothing.
        const std::vector<std::pair<double, double>> edited = Positions(route);

        EXPECT_EQ(IsRouteOptimised(&route), !c.ends);
        RevertRouteOptimisation({}, route);
        if (!c.ends) {
            ExpectPositions(route, { { 52.000, 5.000 }, { 52.004, 5.003 } });
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Cannot undo optimization on this route.");
        ExpectPositions(route, edited);
    }
}

// Moves the last waypoint north until the route is this long, to a
// hundredth of a metre.
void StretchTo(COverlayRoute& route, double metres)
{
    // Bisects the last waypoint's latitude between the first waypoint's and 89 degrees: from 10 N
    // the first try is 49.5 N, and a route still too short moves low up, otherwise high comes
    // down. This needs a length that grows as the last waypoint goes north. The cap of 200 rounds
    // ends the loop if the length is never met, which the caller's ASSERT_NEAR then reports.
    COverlayMark& last = *route.waypoints.back();
    double low = route.waypoints.front()->latitude;
    double high = 89.0;
    for (int i = 0; i < 200 && std::abs(route.ComputeLength() - metres) > 0.01; ++i) {
        last.latitude = (low + high) / 2;
        (route.ComputeLength() < metres ? low : high) = last.latitude;
    }
}

TEST_F(RouteOptimisationTest, LongRoutesAndManyWaypointsAreRefused)
{
    // With this reply a route that was sent ends in a status message and one that was refused ends
    // in a message of its own, so the box tells the two apart.
    reply = { 200, "<DirectionsResponse><status>ZERO_RESULTS</status></DirectionsResponse>" };
    struct Case {
        std::size_t waypoints;
        double metres;
        const char* message; // null: sent
    };
    // The lengths lie 0.1 m either side of 500 km, well beyond StretchTo's tolerance of 0.01 m, so
    // rounding cannot carry a case across the limit. The route of 11 waypoints is only 1 km long,
    // which leaves the count as the sole reason to refuse it.
    const Case cases[] = {
        { 10, 499'999.9, nullptr },
        { 10, 500'000.1, "The route is too long (500km max)." },
        { 11, 1'000.0, "The route has more than 10 waypoints." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.waypoints) + " waypoints, " + std::to_string(c.metres) + " m");
        MarkManager().DeleteAll();
        boxes.boxes.clear();
        decoded_.clear();
        std::vector<std::pair<double, double>> latLons;
        // Neighbours are about 11 m apart, so the last leg, which StretchTo lengthens, makes up
        // nearly the whole distance.
        for (std::size_t i = 0; i < c.waypoints; ++i)
            latLons.emplace_back(10.0 + 0.0001 * static_cast<double>(i), 20.0);
        COverlayRoute& route = MakeRoute("Long", latLons);
        StretchTo(route, c.metres);
        ASSERT_NEAR(route.ComputeLength(), c.metres, 0.02);

        Optimise(route);
        if (!c.message) {
            ASSERT_EQ(decoded_.size(), 1u);
            EXPECT_EQ(decoded_[0].points.size(), c.waypoints);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Status: ZERO_RESULTS");
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            // decoded_ was emptied at the start of this case, so it stays empty unless this route
            // was sent.
            EXPECT_TRUE(server.Requests().empty() || decoded_.empty());
            EXPECT_EQ(route.waypoints.size(), c.waypoints);
            EXPECT_EQ(busy, 0);
        }
    }
}

TEST_F(RouteOptimisationTest, WhileTheReplyIsHeldTheRouteIsEmptyAndSavedAsItWas)
{
    server.SetFault(kPath, LoopbackHttpServer::Fault::Hold);
    COverlayRoute& route = LemmerRoute();
    COverlayRoute& other = MakeRoute("R2", { { 53.0, 6.0 }, { 53.001, 6.001 } });
    StartRouteOptimisation({}, kTravelWalking, route);
    // Once the server holds the request, the route stays in its in-between state until
    // ReleaseHeld, and the checks below do not race with the reply.
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));

    EXPECT_FALSE(route.visible);
    EXPECT_TRUE(route.waypoints.empty());
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(busyText, "Online route optimization");

    // One at a time: a second start and a revert do nothing.
    StartRouteOptimisation({}, kTravelDriving, other);
    StartRouteOptimisation({}, kTravelDriving, route);
    RevertRouteOptimisation({}, other);
    EXPECT_TRUE(other.visible);
    EXPECT_EQ(other.waypoints.size(), 2u);
    EXPECT_TRUE(boxes.boxes.empty());

    // A save meanwhile writes the route as it was.
    MarkManager().SetMarksDirty();
    MarkManager().SetRoutesDirty();
    ASSERT_TRUE(MarkManager().SaveChanges());
    // The save must not leave the waypoints in the route: it is still hidden and empty while the
    // request runs.
    EXPECT_FALSE(route.visible);
    EXPECT_TRUE(route.waypoints.empty());
    // Kept as text because the files are loaded only at the end, after the reply has reshaped the
    // route in memory.
    const std::string savedDuringRequest = ReadFile(CMarkManager::RoutesFilePath());

    server.SetFault(kPath, LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    ASSERT_TRUE(WaitUntil([] { return !IsRouteOptimisationRunning(); }));
    // A single request shows that neither of the extra starts reached the server.
    EXPECT_EQ(server.RequestsFor(kPath).size(), 1u);
    EXPECT_EQ(route.name, "Kade and Dijkweg");

    AbandonRouteOptimisation();
    MarkManager().DeleteAll();
    WriteFile(CMarkManager::RoutesFilePath(), savedDuringRequest);
    ExpectOriginalLoaded(2);
}

TEST_F(RouteOptimisationTest, DeletingTheRouteAbandonsItsRequest)
{
    server.SetFault(kPath, LoopbackHttpServer::Fault::Hold);
    COverlayRoute& route = LemmerRoute();
    StartRouteOptimisation({}, kTravelBicycling, route);
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));

    // The route is still read after this call: deletion marks the object and leaves it in place,
    // with the waypoints that were set aside not put back.
    MarkManager().DeleteRoute(&route);
    EXPECT_FALSE(IsRouteOptimisationRunning());
    EXPECT_FALSE(IsRouteOptimised(&route));
    EXPECT_EQ(busy, 0);

    server.SetFault(kPath, LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    // The checks that follow are about things that must not happen, so they mean little before the
    // late reply has come in.
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 0; }));
    // The reply lands in the file, but nobody reads it for the deleted route.
    ASSERT_TRUE(WaitUntil([] { return ReadFile(GetTempDir() + "/directions.xml").find("Kade") != std::string::npos; }));
    EXPECT_TRUE(route.deleted);
    EXPECT_TRUE(route.waypoints.empty());
    EXPECT_NE(route.name, "Kade and Dijkweg");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RouteOptimisationTest, AbandoningAtShutdownSavesTheOriginalRoute)
{
    server.SetFault(kPath, LoopbackHttpServer::Fault::Hold);
    LemmerRoute();
    StartRouteOptimisation({}, kTravelWalking, *MarkManager().GetRoutes().front());
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));

    // Has to come before the save, as it puts the waypoints back and ends the busy state without
    // waiting for the held reply.
    AbandonRouteOptimisation();
    EXPECT_EQ(busy, 0);
    MarkManager().SetMarksDirty();
    MarkManager().SetRoutesDirty();
    ASSERT_TRUE(MarkManager().Save());
    MarkManager().DeleteAll();
    ExpectOriginalLoaded(1);
}

// The objects a chart view shows, learnt from the overlay channel as views
// learn them: a changed visible object is shown, a hidden or deleted one not.
class ShownObjects final : public Listener<COverlayObject> {
public:
    std::size_t Count(const COverlayRoute::Waypoints& waypoints) const
    {
        return std::count_if(
            waypoints.begin(), waypoints.end(), [this](const auto& waypoint) { return m_shown.count(waypoint.get()); });
    }
    std::size_t Size() const { return m_shown.size(); }

private:
    void OnUpdate(COverlayObject& object) override
    {
        // kAllRemoved is handled first and without looking at the object. Erasing an absent object
        // and inserting a present one do nothing, so repeated notifications do not disturb the
        // counts. A visible object with any other state is ignored.
        const std::uint32_t state = object.ChangeState();
        if (state == COverlayObject::kAllRemoved)
            m_shown.clear();
        else if (state == COverlayObject::kDeleted || !object.IsVisible())
            m_shown.erase(&object);
        else if (state == COverlayObject::kGeometryChanged)
            m_shown.insert(&object);
    }

    // The pointers serve as identities only and are never followed, so an entry whose object is
    // gone does no harm.
    std::set<const COverlayObject*> m_shown;
};

// Views show the waypoints the route has: never those set aside while a
// request runs or while the optimised route is shown.
TEST_F(RouteOptimisationTest, ViewsShowOnlyTheWaypointsTheRouteHas)
{
    // Created before the route, so that it hears of the route and its waypoints from the start: 1
    // + 2 = 3 objects.
    ShownObjects shown;
    COverlayRoute& route = LemmerRoute();
    route.NotifyChanged(COverlayObject::kGeometryChanged);
    ASSERT_EQ(shown.Size(), 3u);
    const COverlayMark* first = route.waypoints.front().get();

    server.SetFault(kPath, LoopbackHttpServer::Fault::Hold);
    StartRouteOptimisation({}, kTravelWalking, route);
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));
    EXPECT_EQ(shown.Size(), 0u) << "the hidden route and the waypoints set aside";

    server.SetFault(kPath, LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    ASSERT_TRUE(WaitUntil([] { return !IsRouteOptimisationRunning(); }));
    ASSERT_EQ(route.waypoints.size(), 4u);
    EXPECT_EQ(shown.Count(route.waypoints), 4u);
    EXPECT_EQ(shown.Size(), 5u) << "the route and its new waypoints only";

    RevertRouteOptimisation({}, route);
    ASSERT_EQ(route.waypoints.size(), 2u);
    // The same object as before the request, not a copy: the waypoints were set aside and come
    // back themselves.
    EXPECT_EQ(route.waypoints.front().get(), first);
    EXPECT_EQ(shown.Count(route.waypoints), 2u);
    EXPECT_EQ(shown.Size(), 3u) << "the optimised waypoints are gone";
}

// Only a request still under way is abandoned at shutdown: a route whose
// reply came keeps its new shape through the save that follows.
TEST_F(RouteOptimisationTest, AShutdownAfterTheReplyKeepsTheOptimisedRoute)
{
    COverlayRoute& route = LemmerRoute();
    // The files hold the route as it was.
    MarkManager().SetMarksDirty();
    // Without this first save, the reload at the end could not tell a route that was saved again
    // from one that was never in the files.
    ASSERT_TRUE(SaveMarksAndRoutes());
    Optimise(route);
    ASSERT_EQ(route.name, "Kade and Dijkweg");

    // As the end of the run does it.
    AbandonRouteOptimisation();
    ASSERT_TRUE(SaveMarksAndRoutes());
    // The four waypoints stay although the undo is gone: giving up the slot is not a revert.
    EXPECT_EQ(route.waypoints.size(), 4u);
    EXPECT_FALSE(IsRouteOptimised(&route));

    MarkManager().DeleteAll();
    ASSERT_TRUE(MarkManager().Load());
    ASSERT_EQ(MarkManager().GetRoutes().size(), 1u);
    const COverlayRoute& loaded = *MarkManager().GetRoutes().front();
    EXPECT_EQ(loaded.name, "Kade and Dijkweg");
    EXPECT_TRUE(loaded.visible);
    ExpectPositions(loaded, { { 52.000, 5.000 }, { 52.002, 5.000 }, { 52.002, 5.003 }, { 52.004, 5.003 } });
    EXPECT_EQ(loaded.waypoints.back()->name, "Dijkweg 40, Lemmer");
}

} // namespace
