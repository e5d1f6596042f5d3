/*
 * Creates one shared "C" locale on first use and switches a thread to it for a scope.
 */
#include "core/text/CNumericLocale.h"

locale_t CNumericLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

ScopedCNumericLocale::ScopedCNumericLocale()
    : m_previous(uselocale(CNumericLocale()))
{ }

ScopedCNumericLocale::~ScopedCNumericLocale()
{
    uselocale(m_previous);
}
