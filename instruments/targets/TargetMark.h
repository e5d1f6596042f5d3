#pragma once

#include <QColor>

#include <functional>
#include <optional>
#include <string>

// What a man-overboard beacon or a DSC call asks of the marks: the mark of
// that name, created from the default mark when missing, moved to the
// position, named, its sync record touched, its icon and, where given, its
// comment and colour set, then notified as changed; with `navigate` it
// becomes the navigation target. The mark manager installs the handler at
// start-up; until then alerts still raise and no mark appears.
struct CTargetMark {
    std::string name; // "AIS MOB: %d" or "DSC:%d"
    double latitude = 0.0; // degrees
    double longitude = 0.0;
    const char* icon = "X";
    std::optional<std::string> comment;
    std::optional<QColor> colour;
    bool navigate = false;
};

using TargetMarkHandler = std::function<void(const CTargetMark& mark)>;
void SetTargetMarkHandler(TargetMarkHandler handler);

// Hands the request to the installed handler; nothing without one.
void PlaceTargetMark(const CTargetMark& mark);
