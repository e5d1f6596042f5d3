#pragma once

#include <string>
#include <string_view>

// Reads a date as a number yyyymmdd: "12/31/2023" (month/day/year) gives
// 20231231; any other text gives the number made of all its digits, so
// "2023-12-31" gives 20231231 too.
long long ParseSlashDate(std::string_view text);

// The program clock in whole days since 1970-01-01.
int TodayDayNumber();

// Expands a file-name template: "%%" becomes "%", and each field
// "%<format>%" becomes the moment (seconds since 1970; the program clock
// when 0) in local time, formatted with that Qt date-time format. The
// fields "%0%" and "%1%" become the two profile texts. A field whose
// replacement is empty, and a '%' without a closing '%', stay as written.
std::string ExpandDateTimeTemplate(std::string_view pattern, double seconds);

// The texts that "%0%" and "%1%" stand for; both empty until set.
void SetDateTimeTemplateProfileTexts(std::string first, std::string second);
