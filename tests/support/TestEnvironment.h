#pragma once

#include <functional>
#include <string>

namespace ostrel::test {

// The home folder of this test process: a fresh temporary folder, removed
// when the process ends. The program's data, documents and cache folders
// all lie inside it.
const std::string& TestHome();

// Creates the home folder; called once by the test main.
const std::string& CreateTestHome();

// Writes a whole file; fails the test when it cannot.
void WriteFile(const std::string& path, const std::string& contents);

// The whole contents of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

bool FileExists(const std::string& path);

// Runs the event loop until the condition holds or the time is up; returns
// the condition's last value.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Runs the action on a thread of its own and waits, running the event loop,
// until it returns or the time is up; false when it has not returned. The
// thread is left running then, so the action must own what it touches.
bool ReturnsWithin(std::function<void()> action, int timeoutMs = 10000);

} // namespace ostrel::test
