/*
 * Keeps the settings pages in one linked list sorted by number, which a page joins on construction
 * and leaves on destruction.
 */
#include "core/settings/GlobalSettingsType.h"

#include "core/registry/RegistryList.h"

namespace {

CGlobalSettingsType* g_firstPage = nullptr;

} // namespace

CGlobalSettingsType::CGlobalSettingsType(std::string title, int number)
    : m_title(std::move(title))
    , m_number(number)
{
    CGlobalSettingsType** link = &g_firstPage;
    // The walk holds the address of the link to change, so inserting at the head needs no special
    // case.
    while (*link && (*link)->m_number < number)
        link = &(*link)->m_next;
    m_next = *link;
    *link = this;
}

CGlobalSettingsType::~CGlobalSettingsType()
{
    registry::Unlink(g_firstPage, this, &CGlobalSettingsType::m_next);
}

bool CGlobalSettingsType::addMenu(CMenuTree*, const std::string&, VT_HWND)
{
    return false;
}

void CGlobalSettingsType::showDialog(VT_HWND)
{ }

CGlobalSettingsType* CGlobalSettingsType::First()
{
    return g_firstPage;
}
