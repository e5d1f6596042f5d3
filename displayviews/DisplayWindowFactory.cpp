/*
 * Holds the one installed window factory for the whole program, null until set.
 */
#include "displayviews/DisplayWindowFactory.h"

namespace {

IDisplayWindowFactory* g_factory = nullptr;

} // namespace

void SetDisplayWindowFactory(IDisplayWindowFactory* factory)
{
    g_factory = factory;
}

IDisplayWindowFactory* DisplayWindowFactory()
{
    return g_factory;
}
