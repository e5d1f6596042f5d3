/*
 * Runs the rating question from the due check to the report of the answer, against a loopback web
 * server and with message boxes that answer themselves. Whether PromptUser asks depends on the
 * saved day of the next check, the user's objects and the fetched version file; the tests read the
 * outcome from the recorded boxes, the opened links, the server's requests and the settings file.
 * Marks and tracks are shared by the process, so the fixture clears them before and after a test.
 */
#include "app/UserEngagement.h"
#include "core/clock/ProgramClock.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/OpenedLinks.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using Fault = LoopbackHttpServer::Fault;

// A day number, which NoonOfToday turns into seconds; the expected next days are counted from it,
// such as 20249 + 6 = 20255.
constexpr int kToday = 20'249;
constexpr const char* kVersionFile = "/download/engage-ver/1.2.1";
constexpr const char* kReport = "/cgi-bin/licapp.cgi";

double NoonOfToday()
{
    return kToday * 86400.0 + 43200.0;
}

struct Buttons {
    std::string button0;
    std::string button1;
    std::string button2;
};

// The three boxes of the rating question, by title.
const std::map<std::string, Buttons> kBoxButtons {
    { "Quick question", { "Good", "Ask later", "I have a problem" } },
    { "Thanks!", { "Rate now", "Later", "Never" } },
    { "Thanks", { "Get help", "No thanks", "" } },
};

// Also checks the button labels of the boxes on the way. An unknown title fails the test but stays
// in the list, so the caller's comparison shows where it came.
std::vector<std::string> Titles(const RecordedMessageBoxes& recorder)
{
    std::vector<std::string> titles;
    for (const RecordedMessageBox& box : recorder.boxes) {
        titles.push_back(box.title);
        const auto known = kBoxButtons.find(box.title);
        if (known == kBoxButtons.end()) {
            ADD_FAILURE() << "a box titled " << box.title;
            continue;
        }
        EXPECT_EQ(box.button0, known->second.button0) << box.title;
        EXPECT_EQ(box.button1, known->second.button1) << box.title;
        EXPECT_EQ(box.button2, known->second.button2) << box.title;
    }
    return titles;
}

QByteArray ReportBody(std::int32_t answer)
{
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The answer follows as its four bytes in memory order, eight in total.
    QByteArray body("\x17\x00\x01\x00", 4);
    body.append(reinterpret_cast<const char*>(&answer), sizeof answer);
    return body;
}

class RatingPrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.KeepRequestBodies();
        SetWallClockSource(NoonOfToday);
        server.AddFile(kVersionFile, "1.2.1\n");
        server.AddPostHandler(
            kReport, [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response {}; });
        // Web links go to the links object instead of a browser. TearDown must take the handler
        // away again, since links dies with the fixture.
        for (const char* scheme : { "http", "https" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
        RemoveUserObjects();
    }

    void TearDown() override
    {
        window.reset();
        for (const char* scheme : { "http", "https" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        RemoveUserObjects();
        SetWallClockSource(nullptr);
    }

    static void RemoveUserObjects()
    {
        // The managers outlive a test, and a leftover mark would turn a user without objects into
        // one with some.
        MarkManager().DeleteAll();
        TrackManager().DiscardAll();
    }

    static std::string SettingsFile() { return GetAppDataPath() + "/veltrope.ini"; }

    // Writes the rating keys, with both endpoints on the loopback server,
    // into the settings file and loads it as a start does.
    void LoadSettings(int nextCheckDay, const std::string& reviewLink = {})
    {
        // The file is loaded before it is changed so that its other keys survive the save. An
        // empty review link is written too, which clears that of an earlier case. LoadAll comes
        // last, as it must read what was just saved.
        KeyValueFile settings;
        settings.Load(SettingsFile());
        settings.SetString("CWebEndpoints:web_site", server.BaseUrl());
        settings.SetString("CWebEndpoints:rating_report", server.BaseUrl());
        settings.SetInt("CUserEngagement:nextReq", nextCheckDay);
        settings.SetString("CUserEngagement:review_link", reviewLink);
        ASSERT_TRUE(settings.Save(SettingsFile()));
        PersistantData::LoadAll("veltrope");
    }

    static int SavedNextCheckDay()
    {
        KeyValueFile saved;
        return saved.Load(SettingsFile()) ? saved.GetInt("CUserEngagement:nextReq", -1) : -1;
    }

    // The version file while it downloads, and after, in the temporary folder.
    static std::vector<std::string> VersionFiles()
    {
        std::vector<std::string> names;
        std::vector<std::string> found;
        ListDirectory(GetTempDir(), names);
        for (const std::string& name : names) {
            if (name.find(".ver") != std::string::npos)
                found.push_back(name);
        }
        return found;
    }

    // Separate from SetUp, so that a test can load its settings before the model exists.
    void OpenWindow() { window = std::make_unique<MainWindowFixture>(kThreePages); }

    // Runs the check and waits until its download, if any, ended.
    void RunCheck()
    {
        // PromptUser returns while the download may still run; its end shows when no version file
        // is left in the temporary folder, and a check that starts none passes at once.
        CUserEngagement::PromptUser(*window->model);
        EXPECT_TRUE(WaitUntil([] { return VersionFiles().empty(); }));
    }

    std::size_t ReportCount() const { return server.RequestsFor(kReport).size(); }

    LoopbackHttpServer server;
    OpenedLinks links;
    std::unique_ptr<MainWindowFixture> window;
};

// When the day has come and the user has any mark, route or track, the web
// site's version file decides whether the question is asked; the next check
// is six days on in every case.
TEST_F(RatingPrompt, AsksAUserWithObjectsWhenTheDayHasComeAndTheSiteOffersTheVersion)
{
    OpenWindow();
    struct Case {
        const char* name;
        int nextCheckDay;
        void (*give)();
        Fault fault;
        bool fetched;
        bool asked;
        int nextCheckDayAfter;
    };
    const auto aMark = [] { MarkManager().AddMark(nullptr, 52.7, 5.3); };
    // The check is due once the saved day has passed: kToday - 1 is due, while kToday is not and
    // stays as saved. A mark added and then deleted still counts, unlike the cleared state of "no
    // objects". A due check moves the day on by six even without objects or with a failed
    // download.
    const Case cases[] = {
        { "a new user with a mark", 0, aMark, Fault::None, true, true, kToday + 6 },
        { "a deleted mark", 0, [] { MarkManager().DeleteMark(MarkManager().AddMark(nullptr, 52.7, 5.3)); }, Fault::None,
            true, true, kToday + 6 },
        { "a route", 0, [] { MarkManager().AppendRoute(std::make_unique<COverlayRoute>()); }, Fault::None, true, true,
            kToday + 6 },
        { "a track", 0, [] { TrackManager().AppendNewTrack("T1"); }, Fault::None, true, true, kToday + 6 },
        { "no objects", 0, [] {}, Fault::None, false, false, kToday + 6 },
        { "checked today", kToday, aMark, Fault::None, false, false, kToday },
        { "due since yesterday", kToday - 1, aMark, Fault::None, true, true, kToday + 6 },
        { "no version file", 0, aMark, Fault::NotFound, true, false, kToday + 6 },
        { "a download broken off", 0, aMark, Fault::CutShort, true, false, kToday + 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveUserObjects();
        c.give();
        LoadSettings(c.nextCheckDay);
        server.SetFault(kVersionFile, c.fault);
        const std::size_t fetchesBefore = server.RequestsFor(kVersionFile).size();
        // Answers the question with button 1, "Ask later", which leads to the same six days as a
        // due check that asks nothing.
        RecordedMessageBoxes recorder(1);

        RunCheck();

        EXPECT_EQ(server.RequestsFor(kVersionFile).size() - fetchesBefore, c.fetched ? 1U : 0U);
        EXPECT_EQ(
            Titles(recorder), c.asked ? std::vector<std::string> { "Quick question" } : std::vector<std::string> {});
        if (c.asked) {
            EXPECT_EQ(recorder.boxes[0].text,
                "Thank you for using Ostrel!\n\nWe would like to just check-in and ask\nHow is it going?");
        }
        EXPECT_EQ(SavedNextCheckDay(), c.nextCheckDayAfter);
    }
}

// Each answer is followed as it says, and reported to the web server.
TEST_F(RatingPrompt, EachAnswerIsFollowedAndReported)
{
    MarkManager().AddMark(nullptr, 52.7, 5.3);
    OpenWindow();
    struct Case {
        const char* name;
        // The buttons to press, one for each box in order: { 0, 2 } is "Good" and then "Never".
        std::vector<int> answers;
        const char* reviewLink;
        std::vector<std::string> titles;
        int nextCheckDayAfter;
        const char* opened; // on the web site when it starts with "/"
    };
    // Answers that put the matter off bring the next check after 6 days, those that settle it
    // after 365. Without a review link, "Rate now" opens a page of the web site.
    const Case cases[] = {
        { "Good, Rate now", { 0, 0 }, "", { "Quick question", "Thanks!" }, kToday + 365,
            "/ostrel-help/topics/feedback.htm" },
        { "Good, Rate now with a review link", { 0, 0 }, "https://reviews.example/ostrel",
            { "Quick question", "Thanks!" }, kToday + 365, "https://reviews.example/ostrel" },
        { "Good, Later", { 0, 1 }, "", { "Quick question", "Thanks!" }, kToday + 6, nullptr },
        { "Good, Never", { 0, 2 }, "", { "Quick question", "Thanks!" }, kToday + 365, nullptr },
        { "Ask later", { 1 }, "", { "Quick question" }, kToday + 6, nullptr },
        { "I have a problem, Get help", { 2, 0 }, "", { "Quick question", "Thanks" }, kToday + 365,
            "/ostrel-help/index.htm" },
        { "I have a problem, No thanks", { 2, 1 }, "", { "Quick question", "Thanks" }, kToday + 365, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Day 0 makes the check due again, since the case before moved it into the future.
        LoadSettings(0, c.reviewLink);
        links.links.clear();
        const std::size_t reportsBefore = ReportCount();
        RecordedMessageBoxes recorder(c.answers);

        RunCheck();

        EXPECT_EQ(Titles(recorder), c.titles);
        EXPECT_EQ(SavedNextCheckDay(), c.nextCheckDayAfter);
        std::vector<QString> opened;
        if (c.opened)
            opened.push_back(QString::fromStdString((c.opened[0] == '/' ? server.BaseUrl() : "") + c.opened));
        EXPECT_EQ(links.links, opened);
        // The report may arrive after the boxes are done, so the test waits for it. One report is
        // expected, even where two boxes were answered.
        ASSERT_TRUE(WaitUntil([&] { return ReportCount() == reportsBefore + 1; }));
        const LoopbackHttpServer::Request report = server.RequestsFor(kReport).back();
        EXPECT_EQ(report.method, "POST");
        // The body holds the first answer; the choice in the follow-up box is not part of it.
        EXPECT_EQ(report.body, ReportBody(c.answers.front()));
    }
}

// The model's timer runs the check, single shot; it stops while the window
// is inactive and starts again with it.
TEST_F(RatingPrompt, TheModelsTimerRunsTheCheckWhileTheWindowIsActive)
{
    MarkManager().AddMark(nullptr, 52.7, 5.3);
    LoadSettings(0);
    OpenWindow();
    RecordedMessageBoxes recorder(1);
    CVeltropeAppModel* model = window->model;
    QTimer& timer = model->RatingPromptTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 60000);

    emit model->applicationWillResignActive();
    EXPECT_FALSE(timer.isActive());
    // Setting the interval does not start a stopped timer. A timer still active would fire in the
    // event round below, and after reactivation the test need not wait the full minute.
    timer.setInterval(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(server.RequestsFor(kVersionFile).empty());

    emit model->applicationDidBecomeActive();
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(WaitUntil([&] { return !recorder.boxes.empty(); }));
    EXPECT_EQ(Titles(recorder), std::vector<std::string> { "Quick question" });
    EXPECT_EQ(server.RequestsFor(kVersionFile).size(), 1U);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(SavedNextCheckDay(), kToday + 6);
}

// The download is the model's: it ends with the model, leaving no file, and
// an answer of the server that comes later asks nothing.
TEST_F(RatingPrompt, AModelDestroyedMidDownloadShowsNothing)
{
    MarkManager().AddMark(nullptr, 52.7, 5.3);
    LoadSettings(0);
    OpenWindow();
    RecordedMessageBoxes recorder(1);
    server.SetFault(kVersionFile, Fault::Hold);
    // Called directly, as RunCheck would wait for the end of a download that the server is
    // holding.
    CUserEngagement::PromptUser(*window->model);
    // The request must have reached the server before the model goes, or there would be no held
    // answer to release afterwards.
    ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() == 1; }));

    window.reset();
    EXPECT_EQ(VersionFiles(), std::vector<std::string> {});
    server.SetFault(kVersionFile, Fault::None);
    server.ReleaseHeld();
    EXPECT_TRUE(WaitUntil([] { return VersionFiles().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(ReportCount(), 0U);
}

} // namespace
