#include "shell/Busy.h"

namespace {

struct BusyHandlers {
    BeginBusyHandler begin;
    EndBusyHandler end;
};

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
    if (Handlers().begin)
        Handlers().begin(text);
}

void EndBusy()
{
    if (Handlers().end)
        Handlers().end();
}
