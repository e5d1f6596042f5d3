/*
 * Passes mark requests to one replaceable handler, so the code raising them needs no knowledge of
 * who draws the marks.
 */
#include "instruments/targets/TargetMark.h"

namespace {

TargetMarkHandler& Handler()
{
    static TargetMarkHandler handler;
    return handler;
}

} // namespace

void SetTargetMarkHandler(TargetMarkHandler handler)
{
    Handler() = std::move(handler);
}

void PlaceTargetMark(const CTargetMark& mark)
{
    if (Handler())
        Handler()(mark);
}
