#include "shell/PointerInput.h"

namespace {

TouchInputQuery& Query()
{
    static TouchInputQuery query;
    return query;
}

} // namespace

void SetTouchInputQuery(TouchInputQuery query)
{
    Query() = std::move(query);
}

bool IsTouchInput()
{
    return Query() && Query()();
}
