#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Keeping the computer and its screen awake while the user needs them.

enum KeepAwakeFlag : std::uint32_t {
    KeepAwakeSystem = 0x1,
    KeepAwakeDisplay = 0x2,
    KeepAwakeContinuous = 0x80000000,
};

// What decides the requirement, gathered from the settings and running work.
struct KeepAwakeInputs {
    bool screenKeepAlive = false; // the user asked to keep the screen on
    bool recordInBackground = false; // keep recording while the screen is off
    bool recordingTrack = false;
    bool downloadRunning = false;
};

// The flags that the inputs call for; always includes KeepAwakeContinuous.
std::uint32_t KeepAwakeFlags(const KeepAwakeInputs& inputs);

// Applies a requirement to the operating system.
class KeepAwakeBackend {
public:
    virtual ~KeepAwakeBackend() = default;
    virtual void Apply(bool keepSystemAwake, bool keepDisplayOn) = 0;
};

// Replaces the backend (the desktop's D-Bus inhibitors by default).
void SetKeepAwakeBackend(std::unique_ptr<KeepAwakeBackend> backend);

// Sets the function that gathers the inputs; without one all are off.
void SetKeepAwakeInputSource(std::function<KeepAwakeInputs()> source);

// Gathers the inputs, applies the requirement and returns its flags.
std::uint32_t UpdateKeepAwake();
