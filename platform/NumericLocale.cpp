/*
 * Switches only the LC_NUMERIC category, leaving the other locale categories as they are.
 */
#include "platform/NumericLocale.h"

#include <clocale>

void UseCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}
