#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

class CQuickChartView;
class CSyncable;

// What the action sheets of marks, routes and tracks share: the window the
// last sheet opened at, the delete confirmations, the GPX export and the
// chart views their searches measure in.
//
// User-interface thread only.

// The window handle the last sheet opened at; confirmations open there.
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

// Links the sheets open: http and https only.
bool IsWebLink(const std::string& link);

// Offers the save chooser for a GPX file named after the object ("export.gpx"
// when the name gives no file name). The chosen file receives what `object`
// answers then, as one GPX element; when it answers null (the object went)
// or a write fails, the status line says the file could not be saved.
void OfferGpxSave(const std::string& name, std::function<const CSyncable*()> object);

// The chart view a mark or route was last worked in, and the one a track
// was last tapped in; null when none is recorded or it shows no chart.
CQuickChartView* LastWorkedChartView();
CQuickChartView* LastTrackChartView();
