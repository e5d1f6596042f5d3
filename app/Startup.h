#pragma once

#include <QStringList>

#include <string>
#include <vector>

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

// Loads the settings, the page layout and the main window, runs the event loop and saves
// the settings and the page layout when it ends. Needs the application object, its names and
// the numeric locale set up. Returns the event loop's result, or -1 when
// the main window could not be created.
int RunMainWindow(const CommandLine& commandLine);

// The program: sets up the application object and runs the main window.
int RunApplication(int argc, char** argv);
