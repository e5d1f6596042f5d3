/*
 * Keeps one pending action and one change handler in function-local statics. Replacing an action
 * goes through RunDoneButtonAction, so the change handler is called twice: after the old action
 * ran and after the new one is stored.
 */
#include "shell/DoneButton.h"

#include <utility>

namespace {

std::function<void()>& PendingAction()
{
    static std::function<void()> action;
    return action;
}

DoneButtonChangedHandler& ChangedHandler()
{
    static DoneButtonChangedHandler handler;
    return handler;
}

void Changed()
{
    if (ChangedHandler())
        ChangedHandler()();
}

} // namespace

void SetDoneButtonAction(std::function<void()> action)
{
    RunDoneButtonAction();
    PendingAction() = std::move(action);
    Changed();
}

void RunDoneButtonAction()
{
    // Taken out before it runs, so an action it installs itself is not wiped afterwards.
    std::function<void()> action = std::exchange(PendingAction(), nullptr);
    if (action)
        action();
    Changed();
}

void ClearDoneButtonAction()
{
    PendingAction() = nullptr;
    Changed();
}

bool HasDoneButtonAction()
{
    return static_cast<bool>(PendingAction());
}

void SetDoneButtonChangedHandler(DoneButtonChangedHandler handler)
{
    ChangedHandler() = std::move(handler);
}
