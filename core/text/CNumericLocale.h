#pragma once

#include <locale.h>

// The "C" locale as a locale object: numbers formatted or parsed with it
// use '.' as the decimal point, whatever locale a library has switched the
// process to since start-up.
locale_t CNumericLocale();

// Makes the printf and scanf family of this thread use the "C" locale while
// it lives.
class ScopedCNumericLocale {
public:
    ScopedCNumericLocale();
    ~ScopedCNumericLocale();

    ScopedCNumericLocale(const ScopedCNumericLocale&) = delete;
    ScopedCNumericLocale& operator=(const ScopedCNumericLocale&) = delete;

private:
    locale_t m_previous;
};
