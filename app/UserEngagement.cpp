/*
 * Decides on a given day whether to ask the user for an opinion, and carries the answer through a
 * chain of message boxes. PromptUser tests the stored day and the user's objects, then starts a
 * download whose callback opens the first question. From there each box's callback picks the next
 * step: a rating request, an offer of help, or nothing more. The steps share one settings object,
 * whose day is first moved on by days and, after certain answers, by a year.
 */
#include "app/UserEngagement.h"

#include "app/VeltropeAppModel.h"
#include "core/files/PathUtils.h"
#include "core/settings/PersistantData.h"
#include "core/text/DateText.h"
#include "core/web/Endpoints.h"
#include "core/web/WebBinaryCGI.h"
#include "core/web/WebServer.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Version.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenLink.h"

#include <QQuickItem>

#include <cstdio>
#include <string>

class CUserEngagement::Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("CUserEngagement")
    { }

    void Transfer() override
    {
        TransferInt("nextReq", nextCheckDay);
        TransferString("review_link", reviewLink);
    }

    // The default 0 lets the first check run on any positive day number.
    std::int32_t nextCheckDay = 0;
    std::string reviewLink;
};

namespace {

CUserEngagement::Persistant g_settings;

// The values are the button positions in AskHowItIsGoing, so the enum and the order of its button
// texts must change together.
enum Answer { kGood = 0, kAskLater = 1, kProblem = 2 };

// Saves at once instead of waiting for the program's end. If saving fails, the new day still holds
// in memory for this run.
void SetNextCheckDay(int day)
{
    g_settings.nextCheckDay = day;
    g_settings.MarkChanged();
    if (!PersistantData::SaveAll())
        qWarning("The day of the next rating question could not be saved");
}

void PostponeForAYear()
{
    SetNextCheckDay(TodayDayNumber() + CUserEngagement::kDaysAfterAnswer);
}

std::string ReviewLink()
{
    if (!g_settings.reviewLink.empty())
        return g_settings.reviewLink;
    return EndpointText(GetEndpoint(WebService::WebSite)) + CUserEngagement::kFeedbackPagePath;
}

bool UserHasObjects()
{
    const CMarkManager& marks = MarkManager();
    return !marks.GetMarks().empty() || !marks.GetRoutes().empty() || !TrackManager().Tracks().empty();
}

// The reply is not read: a lost report is not worth a retry.
void ReportAnswer(int answer)
{
    const WebEndpoint server = GetEndpoint(WebService::RatingReport);
    auto* report = new CWebBinaryCGI_NB(server.host, CUserEngagement::kReportPath, server.https, server.port);
    report->TransferCheckInt32(CUserEngagement::kReportKind);
    report->TransferCheckInt32(answer);
    report->Send([](CWebBinaryCGI_NB*, bool) {});
}

void AskForReview(VT_HWND owner)
{
    MessageBox3(
        owner, "Thanks!",
        "Thank you for the feedback.\n\nPlease consider reviewing or rating the app in the app store.",
        [](int button) {
            if (button == 0)
                OpenLink(ReviewLink());
            // "Later" (1) leaves the day PromptUser set, so the question returns after days, not a
            // year.
            if (button == 0 || button == 2)
                PostponeForAYear();
        },
        "Rate now", "Later", "Never");
}

void OfferHelp(VT_HWND owner)
{
    MessageBox3(
        owner, "Thanks",
        "Thank you for the feedback.\n\nWe are here to help with the online manual and FAQ, or you can contact "
        "Technical Support",
        [](int button) {
            if (button == 0)
                OpenLink(CVeltropeAppModel::HelpPageAddress());
        },
        "Get help", "No thanks");
}

void OnAnswer(VT_HWND owner, int answer)
{
    // A good answer postpones nothing here, since that depends on the button pressed in the next
    // box. "Ask later" is only reported.
    if (answer == kGood) {
        AskForReview(owner);
    } else if (answer == kProblem) {
        PostponeForAYear();
        OfferHelp(owner);
    }
    ReportAnswer(answer);
}

void AskHowItIsGoing(VT_HWND owner)
{
    MessageBox3(
        owner, "Quick question",
        "Thank you for using Ostrel!\n\nWe would like to just check-in and ask\nHow is it going?",
        [owner](int answer) { OnAnswer(owner, answer); }, "Good", "Ask later", "I have a problem");
}

// The file's presence on the web site is what allows the question; its
// content is not read. The download is a child of the owner: gone with it,
// it answers nothing and its temporary file goes.
void DownloadVersionFile(QQuickItem& owner)
{
    const WebEndpoint site = GetEndpoint(WebService::WebSite);
    auto* download = new CWebServer_NB(site.host, site.https, site.port);
    download->setParent(&owner);
    const std::string target = MakeTempFileName("ver");
    download->GetToFile(std::string(CUserEngagement::kVersionFilePath) + kProgramVersion, target,
        [download, target, owner = VT_HWND { &owner }](int result) {
            // The temporary file goes whatever the result, and the download is deleted later
            // because this callback belongs to it.
            std::remove(target.c_str());
            download->deleteLater();
            if (result == 1)
                AskHowItIsGoing(owner);
        });
}

} // namespace

void CUserEngagement::PromptUser(QQuickItem& owner)
{
    const int today = TodayDayNumber();
    if (today <= g_settings.nextCheckDay)
        return;
    if (UserHasObjects())
        DownloadVersionFile(owner);
    // The day moves on even when the user has no objects or the download fails. Checked on day
    // 100, it becomes 106: calls through day 106 return early, and day 107 is the first to check
    // again.
    SetNextCheckDay(today + kDaysBetweenChecks);
}
