#include "core/settings/GlobalSettingsType.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<std::string> PageTitles()
{
    std::vector<std::string> titles;
    for (const CGlobalSettingsType* page = CGlobalSettingsType::First(); page; page = page->Next())
        titles.push_back(page->Title());
    return titles;
}

TEST(CGlobalSettingsType, KeepsPagesInAscendingOrderLaterFirstOnTies)
{
    const std::vector<std::string> before = PageTitles();
    {
        const CGlobalSettingsType units("Units", 60);
        const CGlobalSettingsType map("Map Options", 10);
        const CGlobalSettingsType about("About", 100);
        const CGlobalSettingsType sameAsUnits("Other 60", 60);
        const CGlobalSettingsType gps("GPS Setup", 20);

        const std::vector<std::string> expected { "Map Options", "GPS Setup", "Other 60", "Units", "About" };
        std::vector<std::string> titles = PageTitles();
        std::erase_if(
            titles, [&](const std::string& t) { return std::find(before.begin(), before.end(), t) != before.end(); });
        EXPECT_EQ(titles, expected);
    }
    EXPECT_EQ(PageTitles(), before);
}

TEST(CGlobalSettingsType, BasePageAddsNoMenuEntries)
{
    CGlobalSettingsType page("Plain", 5);
    EXPECT_FALSE(page.addMenu(nullptr, "Settings:", VT_HWND {}));
    EXPECT_EQ(page.Number(), 5);
}

} // namespace
