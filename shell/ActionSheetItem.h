#pragma once

#include "shell/TreeViewNode.h"

#include <functional>
#include <string>

// An entry of a menu or action sheet: a tree node whose text may be a
// ':'-separated path, with an appearance code and an action run when the
// user chooses it. Until a menu adopts it, its data points to itself; then
// to the menu, whose owner's life it shares.
class CActionSheetItem : public TreeViewNode {
public:
    CActionSheetItem(const std::string& entryText, int appearanceCode);

    // Runs the entry's action, unless the owner of its menu went.
    void activate();

protected:
    virtual void Run() = 0;
};

// An entry that runs a function object.
class CActionSheetFunc : public CActionSheetItem {
public:
    CActionSheetFunc(const std::string& entryText, int appearanceCode, std::function<void()> action);

protected:
    void Run() override;

private:
    std::function<void()> m_action;
};

// An entry that runs a plain function with one context pointer; without a
// function (a menu's title entry) choosing it does nothing.
class CActionSheetItemVoid : public CActionSheetItem {
public:
    using Function = void (*)(void* context);

    CActionSheetItemVoid(const std::string& entryText, int appearanceCode, Function function, void* context);

protected:
    void Run() override;

private:
    Function m_function;
    void* m_context;
};
