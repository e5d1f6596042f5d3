#pragma once

// Devices of one cloud account, each a run of the test program's child step
// (CloudSyncTwoDevices.DISABLED_ChildSyncsOnce) on a home folder of its
// own, syncing through the stand-in sync service the parent serves.

#include "standin/LoopbackHttpServer.h"
#include "standin/StandinSyncService.h"
#include "standin/SyncWire.h"
#include "tests/mapstore/CloudSyncFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestEnvironment.h"

#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

// What the parent hands a step.
inline constexpr char kPortVariable[] = "OSTREL_SYNC_PORT";
inline constexpr char kClockVariable[] = "OSTREL_STEP_CLOCK";
inline constexpr char kChangeVariable[] = "OSTREL_STEP_CHANGE";
// "full" for "Sync all from cloud", "over:<kind>:<name>" for "Send to
// Cloud" on that object.
inline constexpr char kSyncVariable[] = "OSTREL_STEP_SYNC";
// The account the step signs in to; the usual one when empty.
inline constexpr char kAccountVariable[] = "OSTREL_STEP_ACCOUNT";
// Where the step is killed: "<phase>:<step>" (KillPoint).
inline constexpr char kKillVariable[] = "OSTREL_STEP_KILL";
// A change made after the sync, then synced again in the same program.
inline constexpr char kThenVariable[] = "OSTREL_STEP_THEN";

// A message box on one line, as a step reports it.
inline std::string OneLine(const std::string& title, const std::string& text)
{
    std::string line = title + ": ";
    for (const char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

struct StepReport {
    std::string statePath;
    bool asked = false;
    std::vector<std::string> boxes;
    bool done = false;
    std::vector<std::string> marks;
    std::vector<std::string> places;
    // "<kind>:<name>" of each live mark, route and track.
    std::vector<std::string> live;
    std::string marksFile;
    bool ended = false;
    // Requests of the step that reached the service.
    std::size_t requests = 0;
    // Everything the step wrote, for a step that failed.
    std::string output;
};

// How a step syncs, and where it is killed ("" for nowhere); how far the
// device's clock is set back for the step, and a change made after the
// sync and synced in the same program.
struct StepOptions {
    StepOptions(bool fullSync = false, std::string killAt = {}, double setBack = 0.0, std::string thenChange = {})
        : full(fullSync)
        , kill(std::move(killAt))
        , clockBack(setBack)
        , then(std::move(thenChange))
    { }

    // "Send to Cloud" on the object "<kind>:<name>".
    static StepOptions SendOver(std::string object)
    {
        StepOptions options;
        options.sendOver = std::move(object);
        return options;
    }

    // A full sync of another account.
    static StepOptions FullSyncOf(std::string identity)
    {
        StepOptions options(true);
        options.account = std::move(identity);
        return options;
    }

    bool full;
    std::string kill;
    double clockBack;
    std::string then;
    std::string sendOver;
    std::string account;
};

// The service's answer to the requests of a step that send objects; the
// others are served. The ones for fetches answer the step's requests that
// send nothing; the others are served.
enum class Answer {
    Serve,
    Refuse, // 503, the request not kept
    LoseReply, // the request kept, its reply lost on the way (504)
    RefuseFetch,
    LoseFetchReply,
};

// The stand-in sync service and the homes of the devices A and B (and C,
// on B's clock), each on its own clock: A's runs `aheadOfB` seconds ahead
// of B's, and both go on by 100 s a step. The homes and the service's
// folder are named by the case.
class TwoDevices {
public:
    TwoDevices(std::string name, double aheadOfB)
        : m_name(std::move(name))
        , m_aheadOfB(aheadOfB)
        , m_service(m_server, TestHome() + "/cloud-" + m_name, standin::StandinSyncService::kQuickHashIterations)
    {
        m_server.AddPostHandler(
            standin::StandinSyncService::kSyncPath, [this](const standin::LoopbackHttpServer::Request& request) {
                ++m_requests;
                const bool fetch = IsFetch(request.body);
                if (m_answer == (fetch ? Answer::RefuseFetch : Answer::Refuse))
                    return standin::LoopbackHttpServer::Response { 503, {} };
                standin::LoopbackHttpServer::Response response = m_service.Answer(request.body);
                if (m_answer == (fetch ? Answer::LoseFetchReply : Answer::LoseReply))
                    response = { 504, {} };
                return response;
            });
    }

    // Runs one step of the device ("A" or "B") until it ends.
    StepReport Run(const char* device, const char* change, const StepOptions& options = {}, Answer answer = {})
    {
        m_clock += 100.0;
        m_answer = answer;
        m_requests = 0;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kKeptHomeVariable, QString::fromStdString(Home(device)));
        environment.insert(kPortVariable, QString::number(m_server.Port()));
        const double clock = m_clock + (device == std::string("A") ? m_aheadOfB : 0.0) - options.clockBack;
        environment.insert(kClockVariable, QString::number(clock, 'f', 3));
        environment.insert(kChangeVariable, change);
        environment.insert(kSyncVariable,
            !options.sendOver.empty() ? QString::fromStdString("over:" + options.sendOver)
                : options.full        ? QString("full")
                                      : QString("ordinary"));
        environment.insert(kAccountVariable, QString::fromStdString(options.account));
        environment.insert(kKillVariable, QString::fromStdString(options.kill));
        environment.insert(kThenVariable, QString::fromStdString(options.then));
        StepReport report;
        KilledChild child(
            "CloudSyncTwoDevices.DISABLED_ChildSyncsOnce",
            [&report](const std::string& line) {
                report.output += line + '\n';
                report.asked = report.asked || line == "asked";
                report.done = report.done || line == "done";
                report.ended = report.ended || line == "end";
                if (const std::string box = AfterWord(line, "box"); !box.empty())
                    report.boxes.push_back(box);
                if (const std::string mark = AfterWord(line, "mark"); !mark.empty())
                    report.marks.push_back(mark);
                if (const std::string place = AfterWord(line, "place"); !place.empty())
                    report.places.push_back(place);
                if (const std::string live = AfterWord(line, "live"); !live.empty())
                    report.live.push_back(live);
                if (const std::string file = AfterWord(line, "file"); !file.empty())
                    report.marksFile = file;
                if (const std::string state = AfterWord(line, "state"); !state.empty())
                    report.statePath = state;
            },
            environment);
        child.ReadUntil([&report] { return report.ended; });
        report.requests = m_requests;
        m_answer = Answer::Serve;
        return report;
    }

private:
    // A request that sends no object.
    static bool IsFetch(const QByteArray& body)
    {
        standin::SyncRequest request;
        return standin::ReadSyncRequest(body, request)
            && std::all_of(request.lists.begin(), request.lists.end(), [](const auto& list) { return list.empty(); });
    }

    std::string Home(const char* device) const { return TestHome() + "/" + m_name + "-device-" + device; }

    std::string m_name;
    double m_aheadOfB;
    double m_clock = kStart;
    standin::LoopbackHttpServer m_server;
    standin::StandinSyncService m_service;
    Answer m_answer = Answer::Serve;
    std::size_t m_requests = 0;
};

} // namespace ostrel::test
