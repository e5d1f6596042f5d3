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

// Loads the settings and the main window, runs the event loop and saves
// the settings when it ends. Needs the application object, its names and
// the numeric locale set up. Returns the event loop's result, or -1 when
// the main window could not be created.
int RunMainWindow(const CommandLine& commandLine);

// The program: sets up the application object and runs the main window.
int RunApplication(int argc, char** argv);
