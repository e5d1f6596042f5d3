/*
 * Carries an entry from the user's choice to its action: activate checks the menu's owner, then
 * calls the Run of the derived class, which tolerates an empty action. The data pointer decides
 * whether there is an owner to check.
 */
#include "shell/ActionSheetItem.h"

#include "shell/ActionSheetMenu.h"

#include <utility>

CActionSheetItem::CActionSheetItem(const std::string& entryText, int appearanceCode)
{
    text = entryText;
    appearance = appearanceCode;
    data = this;
}

void CActionSheetItem::activate()
{
    // Data equal to this means no menu yet; such an entry runs unconditionally.
    const auto* menu = data != this ? static_cast<const CActionSheetMenu*>(data) : nullptr;
    if (!menu || menu->owner.Lives())
        Run();
}

CActionSheetFunc::CActionSheetFunc(const std::string& entryText, int appearanceCode, std::function<void()> action)
    : CActionSheetItem(entryText, appearanceCode)
    , m_action(std::move(action))
{ }

void CActionSheetFunc::Run()
{
    if (m_action)
        m_action();
}

CActionSheetItemVoid::CActionSheetItemVoid(
    const std::string& entryText, int appearanceCode, Function function, void* context)
    : CActionSheetItem(entryText, appearanceCode)
    , m_function(function)
    , m_context(context)
{ }

void CActionSheetItemVoid::Run()
{
    if (m_function)
        m_function(m_context);
}
