#include "shell/ActionSheetItem.h"

#include <utility>

CActionSheetItem::CActionSheetItem(const std::string& entryText, int appearanceCode)
{
    text = entryText;
    appearance = appearanceCode;
    data = this;
}

CActionSheetFunc::CActionSheetFunc(const std::string& entryText, int appearanceCode, std::function<void()> action)
    : CActionSheetItem(entryText, appearanceCode)
    , m_action(std::move(action))
{ }

void CActionSheetFunc::activate()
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

void CActionSheetItemVoid::activate()
{
    if (m_function)
        m_function(m_context);
}
