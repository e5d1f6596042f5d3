#pragma once

class QQuickItem;

// Asks a user who has marks, routes or tracks, at most once in six days and
// only while the maker's web site offers this version's file, how the
// program is going, and follows the answer: a request to rate the program,
// a pointer to the help pages, or nothing until the next check. Every
// answer is reported to the maker's web server.
//
// Its state is the settings section "CUserEngagement": "nextReq", the day
// number after which the next check may run, and "review_link", the page
// "Rate now" opens (empty: the feedback page of the web site).
class CUserEngagement {
public:
    class Persistant;

    static constexpr int kDaysBetweenChecks = 6;
    static constexpr int kDaysAfterAnswer = 365;
    static constexpr const char* kVersionFilePath = "/download/engage-ver/";
    static constexpr const char* kFeedbackPagePath = "/ostrel-help/topics/feedback.htm";
    static constexpr const char* kReportPath = "/cgi-bin/licapp.cgi";
    static constexpr int kReportKind = 0x00010017;

    CUserEngagement() = delete;

    // Runs the check when its day has come: downloads the version file (the
    // download is the owner's and ends with it), asks "Quick question" over
    // the owner when the file came, and moves the next check six days on.
    static void PromptUser(QQuickItem& owner);
};
