#pragma once

// Saves killed part-way. The steps of a save are those of the file writer
// (opened, written, flushed, synced, closed, renamed) and any a test adds
// by calling SaveStep; a save run by RunSaveKilledAt dies by SIGKILL at the
// step chosen, in a child process, so the test sees the files it leaves.

#include "core/files/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace ostrel::test {

namespace killed_save {
inline int g_step = 0;
inline int g_killAtStep = -1;
} // namespace killed_save

inline void SaveStep()
{
    if (++killed_save::g_step == killed_save::g_killAtStep)
        raise(SIGKILL);
}

// The steps one run of the save takes.
inline int CountSaveSteps(const std::function<void()>& save)
{
    AtomicFileWriter::SetStepObserver([](AtomicFileWriter::Step) { SaveStep(); });
    killed_save::g_step = 0;
    save();
    AtomicFileWriter::SetStepObserver(nullptr);
    return killed_save::g_step;
}

// Runs the save in a child process killed at the step (from 1); fails the
// test when the child did not die so.
inline void RunSaveKilledAt(int step, const std::function<void()>& save)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFileWriter::SetStepObserver([](AtomicFileWriter::Step) { SaveStep(); });
        killed_save::g_step = 0;
        killed_save::g_killAtStep = step;
        save();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ran past step " << step;
}

} // namespace ostrel::test
