/*
 * Counts nested busy periods and forwards begins and ends to the installed handlers. After two
 * begins, IsBusy stays true until the second end.
 */
#include "shell/Busy.h"

namespace {

struct BusyHandlers {
    BeginBusyHandler begin;
    EndBusyHandler end;
};

int g_periods = 0; // busy periods begun and not ended

BusyHandlers& Handlers()
{
    static BusyHandlers handlers;
    return handlers;
}

} // namespace

void SetBusyHandlers(BeginBusyHandler begin, EndBusyHandler end)
{
    Handlers() = { std::move(begin), std::move(end) };
}

void BeginBusy(const std::string& text)
{
    // Counted first, so IsBusy is already true inside the handler.
    ++g_periods;
    if (Handlers().begin)
        Handlers().begin(text);
}

void EndBusy()
{
    if (g_periods > 0)
        --g_periods;
    if (Handlers().end)
        Handlers().end();
}

bool IsBusy()
{
    return g_periods > 0;
}
