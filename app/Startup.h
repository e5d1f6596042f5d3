#pragma once

#include <QStringList>

#include <string>
#include <vector>

class QQmlApplicationEngine;

// The command line as the program uses it: the profile that names the
// data folder, and every other argument in order, the program path first.
struct CommandLine {
    std::string profile = "default";
    std::vector<std::string> keptArguments;
};

// "-profile <name>" (exact, case-sensitive) selects the profile and is
// removed; a later one wins and a trailing "-profile" is dropped.
CommandLine ParseCommandLine(const QStringList& arguments);

// Makes Qt Quick render on the user-interface thread (the basic render
// loop), whatever the environment asks: painted items draw there, as the
// display items and the chart drawing assume. Before the first window.
void UseBasicRenderLoop();

// The QML engine of the main window while RunMainWindow runs, else null.
QQmlApplicationEngine* ApplicationEngine();

// Reads the user data from the data folder after the settings: the
// installed maps, the marks and routes, the tracks (with the points the
// recorder's journal kept since the last save), the own ship's state (a
// missing or damaged file leaves the defaults), and makes the terrain store
// when the own ship's altitude needs it. Always true.
bool LoadUserData();

// Writes the user data: the marks and routes, then the tracks that
// changed, the own ship's state, the settings and, while the main window's
// model exists, the page layout. Each save that fails is logged and shown
// in the status line; false when any failed.
bool SaveUserData();

// Loads the settings and user data and the main window, runs the event loop
// (the marks, routes and tracks changed meanwhile saved on the heartbeat)
// and saves the user data when it ends. Needs the application object, its
// names and the numeric locale set up. Opens the kept arguments once the
// window exists. Returns the event loop's result, or -1 when the main
// window could not be created.
int RunMainWindow(const CommandLine& commandLine);

// The program: the single-instance guard first; a second start hands its
// command line to the first and ends (1 when that failed). The first sets
// up its identity and runs the main window.
int RunApplication(int argc, char** argv);
