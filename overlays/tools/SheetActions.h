#pragma once

#include "core/geo/LocalFrame.h"
#include "shell/StatusText.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CQuickChartView;
class CSyncable;

// What the action sheets of marks, routes and tracks share: the window the
// last sheet opened at, the delete confirmations, the GPX export and the
// chart views their searches measure in.
//
// User-interface thread only.

// The window handle the last sheet opened at; confirmations open there, or
// at the main window once its item went.
VT_HWND SheetWindow();
void SetSheetWindow(VT_HWND window);

// An object made less than a minute ago by the program clock, and not
// locked, is deleted without asking. An age below 0 (the clock went back)
// asks too.
bool DeletesWithoutAsking(const CSyncable& object);
// "Delete \"<name>\".\nAre you sure?", with " (locked)" after the name of a
// locked object.
std::string DeleteQuestion(const std::string& name, bool locked);
// A Yes/No box at the sheet window; Yes runs the action.
void AskToDelete(const std::string& title, const std::string& question, std::function<void()> yes);

// An entry's action on the object of the serial, which `find` gives while it
// lasts; once it went, the status line says `gone` instead.
template <class Object, class Find>
std::function<void()> OnFound(std::uint64_t serial, Find find, const char* gone, std::function<void(Object&)> action)
{
    return [serial, find, gone, action = std::move(action)] {
        if (Object* still = find(serial))
            action(*still);
        else
            SetStatusText(gone);
    };
}

// Links the sheets open: http and https only.
bool IsWebLink(const std::string& link);

// Offers the save chooser for a GPX file named after the object ("export.gpx"
// when the name gives no file name). The chosen file receives what `object`
// answers then, as one GPX element; when it answers null (the object went)
// or a write fails, the status line says the file could not be saved.
void OfferGpxSave(const std::string& name, std::function<const CSyncable*()> object);
// The same at the window for the objects `objects` answers then, written in
// order into one file; no object at all also counts as a failure.
void OfferGpxSave(VT_HWND window, const std::string& name, std::function<std::vector<const CSyncable*>()> objects);

// The chart view a mark or route was last worked in, and the one a track
// was last tapped in; null when none is recorded or it shows no chart.
CQuickChartView* LastWorkedChartView();
CQuickChartView* LastTrackChartView();

// Metres of the view's pixels at its centre.
double ViewPixelsInMetres(const CQuickChartView& view, double pixels);

// A position on the earth, degrees.
struct EndPosition {
    double latitude;
    double longitude;
};

// What joins `self` at the position: of the objects (`self` among them),
// not deleted and visible, the one whose end, as `endOf` gives it (none:
// left out), lies nearest within the radius (metres), the first of equals.
// Null when none does, when that is `self` (its own other end lies
// nearer: a closed loop, a single point), or when either is locked, since a
// join deletes one of them.
template <class Objects, class Object, class EndOf>
Object* FindJoinCandidate(
    const Objects& objects, const Object& self, const EndPosition& at, double radius, const EndOf& endOf)
{
    if (self.locked)
        return nullptr;
    CLocalFrame frame;
    frame.Init(at.latitude, at.longitude);
    double best = radius * radius;
    Object* nearest = nullptr;
    for (const auto& candidate : objects) {
        if (candidate->deleted || !candidate->visible || (candidate.get() != &self && candidate->locked))
            continue;
        const std::optional<EndPosition> end = endOf(*candidate);
        if (!end)
            continue;
        const double distance = frame.DistanceSquared(end->latitude, end->longitude);
        if (distance < best) {
            best = distance;
            nearest = candidate.get();
        }
    }
    return nearest == &self ? nullptr : nearest;
}
