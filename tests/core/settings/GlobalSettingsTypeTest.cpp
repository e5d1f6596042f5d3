/*
 * Checks the list that CGlobalSettingsType objects form: constructing a page links it in by its
 * number, and destroying it takes it out again. First and Next walk that one list, which can
 * already hold pages of the program, so the ordering test notes what is there before adding its
 * own.
 */
#include "core/settings/GlobalSettingsType.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The titles of the pages made by the test, leaving out the program's own
// pages (which may share a title, such as "Units").
std::vector<std::string> PageTitlesExcept(const std::vector<const CGlobalSettingsType*>& programPages)
{
    std::vector<std::string> titles;
    for (const CGlobalSettingsType* page = CGlobalSettingsType::First(); page; page = page->Next()) {
        // Compares addresses, so a test page stays in even when its title is already in use.
        if (std::find(programPages.begin(), programPages.end(), page) == programPages.end())
            titles.push_back(page->Title());
    }
    return titles;
}

TEST(CGlobalSettingsType, KeepsPagesInAscendingOrderLaterFirstOnTies)
{
    const std::vector<std::string> before = PageTitles();
    std::vector<const CGlobalSettingsType*> programPages;
    for (const CGlobalSettingsType* page = CGlobalSettingsType::First(); page; page = page->Next())
        programPages.push_back(page);
    {
        // The numbers are given out of order and must come out as 10, 20, 60, 60, 100. "Other 60"
        // goes before "Units" because it was made later.
        const CGlobalSettingsType units("Units", 60);
        const CGlobalSettingsType map("Map Options", 10);
        const CGlobalSettingsType about("About", 100);
        const CGlobalSettingsType sameAsUnits("Other 60", 60);
        const CGlobalSettingsType gps("GPS Setup", 20);

        const std::vector<std::string> expected { "Map Options", "GPS Setup", "Other 60", "Units", "About" };
        EXPECT_EQ(PageTitlesExcept(programPages), expected);
    }
    // The five pages were destroyed at the end of the block, so the walk must match the first one.
    EXPECT_EQ(PageTitles(), before);
}

TEST(CGlobalSettingsType, BasePageAddsNoMenuEntries)
{
    CGlobalSettingsType page("Plain", 5);
    EXPECT_FALSE(page.addMenu(nullptr, "Settings:", VT_HWND {}));
    EXPECT_EQ(page.Number(), 5);
}

} // namespace
