/*
 * Writes layouts, single pages and the current-page record to files, reads them back, and checks
 * what damaged or older files turn into. One group of tests saves a filled arrangement set and
 * compares bytes after a second save; another builds files byte by byte with the LayoutBytes
 * helpers, to reach contents the writer would not produce. The last group goes through
 * LoadAtStartup, Save, LoadLayout and the backup calls, which share the layout file in the data
 * folder. There the order matters: LoadAtStartup creates or reads that file, and Save rewrites it
 * once something was marked modified. A refused file must leave both the page sets in memory and
 * the layout file as they were.
 */
#include "displayviews/ArrangementSet.h"

#include "core/files/FileUtils.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/PageSet.h"
#include "platform/Folders.h"
#include "tests/displayviews/LayoutBytes.h"
#include "tests/displayviews/PageFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using Settings = CDisplayView::CItemSettings;

// Writes the bytes to a file and reads it as a layout.
bool ReadLayout(const Bytes& bytes, CDisplayViewArrangementSet& arrangementSet)
{
    // Reading goes by path, so the bytes take a detour through a file that each call overwrites.
    const std::string path = TestPath("read.pstf");
    WriteFile(path, bytes.data);
    return arrangementSet.ReadFromFile(path);
}

// A layout of two sets, one of them named, with pages of several kinds.
void FillLayout(CDisplayViewArrangementSet& arrangementSet)
{
    // On a fresh arrangement set this call provides the first page set. On a loaded one the pages
    // below are added to its current set, and the portrait set is added to those already there.
    CDisplayViewPageSet* landscape = arrangementSet.GetCurrentPageSet();
    landscape->width = 1000;
    landscape->height = 600;
    CDisplayView* first = landscape->AddPage();
    first->name = "Sailing";
    auto text = Placed<TextSettings>(0, 0, 10, 20, 6);
    text->caption = "Depth";
    text->value = "12.5";
    text->menuEntryCount = 2;
    text->locked = true;
    first->Arrangement().AppendSettings(std::move(text));
    // Ends at row 40 + 8 = 48 and column 70 + 10 = 80, the bottom-right corner of the 48 x 80 grid
    // of a 1000 x 600 set.
    first->Arrangement().AppendSettings(Placed<ButtonSettings>(40, 70, 8, 10, 7));
    CDisplayView* second = landscape->AddPage();
    second->Arrangement().AppendSettings(Placed<PaintSettings>(2, 2, 30, 30, 4));
    second->Arrangement().AppendSettings(Placed<MultilineSettings>(2, 40, 10, 30));

    std::vector<std::unique_ptr<CDisplayViewPageSet>> portrait;
    // The page set has no owner until AdoptPageSets takes it over below.
    portrait.push_back(std::make_unique<CDisplayViewPageSet>(nullptr));
    portrait.back()->width = 600;
    portrait.back()->height = 1000;
    portrait.back()->name = "Phone";
    portrait.back()->AddPage()->Arrangement().AppendSettings(Placed(0, 0, 5, 5));
    arrangementSet.AdoptPageSets(portrait);
}

TEST(LayoutFile, AnEmptyArrangementSetIsTheHeadAndAnArrangementChunkOfLength13)
{
    CDisplayViewArrangementSet empty;
    const std::string path = TestPath("empty.pstf");
    ASSERT_TRUE(empty.SaveToFile(path));
    EXPECT_EQ(ReadFile(path), LayoutHead().Raw(ArrangementChunk(0)).data);
    // The head takes 4 bytes of magic and a 9-byte type chunk, so the arrangement chunk starts at
    // byte 13. It opens with the marker byte 0xBE and a little-endian length. That length counts
    // its own 5 bytes of marker and length as well: 5 + 4 for the tag + 4 for the count = 13.
    EXPECT_EQ(ReadFile(path).substr(13, 5), std::string("\xBE\x0D\x00\x00\x00", 5));
}

TEST(LayoutFile, WritingWhatWasReadGivesTheSameBytes)
{
    CDisplayViewArrangementSet written;
    FillLayout(written);
    const std::string first = TestPath("first.pstf");
    ASSERT_TRUE(written.SaveToFile(first));

    // The fields are checked besides the bytes, because a field that neither the writer nor the
    // reader handled would still give two equal files.
    CDisplayViewArrangementSet read;
    ASSERT_TRUE(read.ReadFromFile(first));
    ASSERT_EQ(read.PageSets().size(), 2u);
    EXPECT_EQ(read.PageSets()[1]->name, "Phone");
    const CDisplayView& sailing = *read.PageSets()[0]->Pages()[0];
    EXPECT_EQ(sailing.name, "Sailing");
    // The signature is there after reading, without a call to ComputeSignature here, and starts
    // with the kind of the first item.
    EXPECT_EQ(sailing.GetSignature()[0], kTextKind);
    ASSERT_EQ(sailing.Arrangement().Settings().size(), 2u);
    // A cast to a reference throws when the settings are of another kind, so a wrong type cannot
    // pass unnoticed.
    const auto& depth = dynamic_cast<const TextSettings&>(*sailing.Arrangement().Settings()[0]);
    EXPECT_EQ(depth.caption, "Depth");
    EXPECT_EQ(depth.value, "12.5");
    EXPECT_EQ(depth.menuEntryCount, 2);
    EXPECT_TRUE(depth.locked);
    EXPECT_EQ(depth.layer, 6);
    EXPECT_EQ(depth.width, 20);

    const std::string second = TestPath("second.pstf");
    ASSERT_TRUE(read.SaveToFile(second));
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

// Every kind of the catalogue as "Add Item" makes it: the default settings
// of its type id, placed on a cell block of its own at its default layer.
TEST(LayoutFile, APageOfEveryCatalogueKindReadsAndWritesTheSameBytes)
{
    CDisplayViewArrangementSet written;
    CDisplayViewPageSet* pageSet = written.GetCurrentPageSet();
    pageSet->width = 1000;
    pageSet->height = 600;
    CDisplayView::CItemArrangement& page = pageSet->AddPage()->Arrangement();
    std::vector<std::uint32_t> typeIds;
    for (const CItemMenuRecord* record = FirstItemMenuRecord(); record; record = record->Next()) {
        SCOPED_TRACE(record->path);
        std::unique_ptr<CSerializable> made(CSerializable::Type::Create(record->typeId));
        // The checks come while the unique_ptr still owns the object. Once the type is known, made
        // gives it up and AppendSettings receives it as settings.
        auto* settings = dynamic_cast<Settings*>(made.get());
        ASSERT_NE(settings, nullptr);
        ASSERT_EQ(settings->GetTypeId(), record->typeId);
        made.release();
        const auto index = static_cast<std::int32_t>(typeIds.size());
        // Blocks of 5 x 8 cells, ten to a row, without overlap. The last of the 87, index 86, gets
        // row 86 / 10 * 5 = 40 and column 6 * 8 = 48, so the blocks end at row 45 and stay within
        // 48 x 80.
        settings->row = index / 10 * 5;
        settings->column = index % 10 * 8;
        settings->height = 5;
        settings->width = 8;
        settings->layer = record->layer;
        page.AppendSettings(std::unique_ptr<Settings>(settings));
        typeIds.push_back(record->typeId);
    }
    ASSERT_EQ(typeIds.size(), std::size_t { kItemMenuRecordCount });
    // Numbered kinds keep their numbers in the file.
    pageSet->NumberFlaggedItems();
    const std::string first = TestPath("every-kind.pstf");
    ASSERT_TRUE(written.SaveToFile(first));

    CDisplayViewArrangementSet read;
    ASSERT_TRUE(read.ReadFromFile(first));
    ASSERT_EQ(read.PageSets().size(), 1u);
    ASSERT_EQ(read.PageSets()[0]->Pages().size(), 1u);
    std::vector<std::uint32_t> readTypeIds;
    for (const auto& settings : read.PageSets()[0]->Pages()[0]->Arrangement().Settings())
        readTypeIds.push_back(settings->GetTypeId());
    // Compares the order as well as the kinds: items come back in the order they were appended.
    EXPECT_EQ(readTypeIds, typeIds);
    const std::string second = TestPath("every-kind-again.pstf");
    ASSERT_TRUE(read.SaveToFile(second));
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

// A screen written alone is the layout file of a set holding just that
// screen, and the layout it came from keeps it.
TEST(LayoutFile, PageSetsWrittenAloneMakeALayoutOfJustThem)
{
    CDisplayViewArrangementSet layout;
    FillLayout(layout);
    // A borrowed pointer; the layout goes on owning the page set while it is saved alone.
    CDisplayViewPageSet* phone = layout.PageSets()[1].get();
    const std::string alone = TestPath("alone.pstf");
    ASSERT_TRUE(CDisplayViewArrangementSet::SavePageSetsToFile(alone, { phone }));
    EXPECT_EQ(layout.PageSets().size(), 2u);
    // Writing a page set alone must not move it to another owner, not even for the time after the
    // call.
    EXPECT_EQ(phone->ArrangementSet(), &layout);

    CDisplayViewArrangementSet read;
    ASSERT_TRUE(read.ReadFromFile(alone));
    ASSERT_EQ(read.PageSets().size(), 1u);
    EXPECT_EQ(read.PageSets()[0]->name, "Phone");
    const std::string again = TestPath("again.pstf");
    ASSERT_TRUE(read.SaveToFile(again));
    EXPECT_EQ(ReadFile(again), ReadFile(alone));

    const std::string both = TestPath("both.pstf");
    // Given all the page sets in order, the call must write the same bytes as saving the layout
    // itself.
    ASSERT_TRUE(CDisplayViewArrangementSet::SavePageSetsToFile(
        both, { layout.PageSets()[0].get(), layout.PageSets()[1].get() }));
    const std::string whole = TestPath("whole.pstf");
    ASSERT_TRUE(layout.SaveToFile(whole));
    EXPECT_EQ(ReadFile(both), ReadFile(whole));
}

TEST(LayoutFile, AFileWithoutItsTypeChunkIsReadToo)
{
    CDisplayViewArrangementSet read;
    // The arrangement chunk follows the magic directly here, so the reader has to cope with the
    // type chunk being absent.
    ASSERT_TRUE(ReadLayout(LayoutHead(false).Raw(ArrangementChunk(1)).Raw(PageSetChunk(0, 700, 400)), read));
    ASSERT_EQ(read.PageSets().size(), 1u);
    EXPECT_EQ(read.PageSets()[0]->width, 700u);
}

TEST(LayoutFile, OnlyTheFirst25PageSetsAreRead)
{
    // All 30 page sets are present, and the surplus is dropped without failing the read. Widths
    // count up from 640, so the last one kept, index 24, is 664 wide.
    Bytes file = LayoutHead().Raw(ArrangementChunk(30));
    for (int i = 0; i < 30; ++i)
        file.Raw(PageSetChunk(0, 640 + i, 320));
    CDisplayViewArrangementSet read;
    ASSERT_TRUE(ReadLayout(file, read));
    ASSERT_EQ(read.PageSets().size(), 25u);
    EXPECT_EQ(read.PageSets()[24]->width, 664u);
}

TEST(LayoutFile, DamagedCountsAndTagsFailTheWholeFile)
{
    // A well-formed page without items, so that the cases using it fail for their counts and not
    // for the page.
    const Bytes page = PageChunk(25, 51, 0, {});
    struct Case {
        const char* what;
        Bytes tail; // after the head
    };
    // Unlike surplus page sets, these fail the read. A count must be within its limit and also
    // backed by the bytes that follow: 50 pages with one present, 2 page sets with one present, or
    // the allowed maximum of items with no records are all refused. The last case gives the grid
    // chunk two numbers where PageChunk writes three.
    const Case cases[] = {
        { "101 pages", ArrangementChunk(1).Raw(PageSetChunk(101)).Raw(page) },
        { "more pages than bytes", ArrangementChunk(1).Raw(PageSetChunk(50)).Raw(page) },
        { "a wrong page-set tag", ArrangementChunk(1).Raw(Bytes().Chunk(Bytes().U32(7).U32(0))) },
        { "a wrong arrangement tag", Bytes().Chunk(Bytes().U32(7).U32(0)) },
        { "a missing page set", ArrangementChunk(2).Raw(PageSetChunk(0)) },
        { "items beyond the limit", ArrangementChunk(1).Raw(PageSetChunk(1)).Raw(PageChunk(25, 51, 10'000'001, {})) },
        { "items beyond the bytes",
            ArrangementChunk(1)
                .Raw(PageSetChunk(1))
                .Raw(PageChunk(25, 51, CDisplayView::CItemArrangement::kMaxItemCount, {})) },
        { "a short grid chunk",
            ArrangementChunk(1)
                .Raw(PageSetChunk(1))
                .Raw(Bytes().Chunk(Bytes()
                                       .Text("")
                                       .U32(0)
                                       .U32(0)
                                       .U32(0)
                                       .U32(0)
                                       .U32(0)
                                       .Chunk(Bytes().I32(25).I32(51))
                                       .Chunk(Bytes()))) },
    };
    for (const Case& c : cases) {
        CDisplayViewArrangementSet read;
        EXPECT_FALSE(ReadLayout(LayoutHead().Raw(c.tail), read)) << c.what;
    }
}

// A page of more items than the limit fails as a page file and in a layout:
// showing that many would hold the program up for long.
TEST(LayoutFile, APageHoldsAtMostTheItemLimit)
{
    // The number of records always matches the count in the page, so the limit alone separates the
    // two runs: kLimit is accepted and kLimit + 1 is refused.
    constexpr std::uint32_t kLimit = CDisplayView::CItemArrangement::kMaxItemCount;
    for (const std::uint32_t count : { kLimit, kLimit + 1 }) {
        SCOPED_TRACE(count);
        Bytes records;
        for (std::uint32_t i = 0; i < count; ++i)
            records.Record(kPlainKind, SettingsChunk(0, 0, 1, 1));
        const Bytes page = PageChunk(25, 51, count, records);
        CDisplayViewArrangementSet layout;
        EXPECT_EQ(
            ReadLayout(LayoutHead().Raw(ArrangementChunk(1)).Raw(PageSetChunk(1)).Raw(page), layout), count == kLimit);

        const std::string path = TestPath("many.dvpage");
        // The same page chunk stands alone here: a page file has the magic and its own type id,
        // but no arrangement or page-set chunk.
        WriteFile(path, Bytes().U32(kObjectFileMagic).Chunk(Bytes().U32(CDisplayView::kPageFileTypeId)).Raw(page).data);
        CDisplayView single(nullptr);
        EXPECT_EQ(single.LoadPath(path, {}, CDisplayView::kPageFileTypeId), count == kLimit);
    }
}

TEST(LayoutFile, RecordsOfUnknownKindsAreSkippedAndTheRestKept)
{
    // The page announces 4 records and 2 settings come out, so the count covers skipped records
    // too. The good record after the skipped ones shows that the reader finds its place again.
    Bytes records;
    // A text record carries a second chunk after the common settings chunk, with caption, value
    // and menu entry count.
    records.Record(kTextKind, Bytes().Raw(SettingsChunk(1, 2, 3, 4)).Chunk(Bytes().Text("Wind").Text("14").I32(0)));
    records.Record(kUnknownKind, Bytes().Raw(SettingsChunk(9, 9, 9, 9)).Chunk(Bytes().Text("whatever")));
    records.Record(kPlainKind, Bytes()); // a record of length 0 is passed over too
    records.Record(kPlainKind, SettingsChunk(5, 6, 7, 8));
    CDisplayViewArrangementSet read;
    ASSERT_TRUE(ReadLayout(
        LayoutHead().Raw(ArrangementChunk(1)).Raw(PageSetChunk(1)).Raw(PageChunk(25, 51, 4, records)), read));

    const auto& settings = read.PageSets()[0]->Pages()[0]->Arrangement().Settings();
    // The kept settings close up, so the fourth record is now at index 1.
    ASSERT_EQ(settings.size(), 2u);
    const auto& wind = dynamic_cast<const TextSettings&>(*settings[0]);
    EXPECT_EQ(wind.caption, "Wind");
    EXPECT_EQ(wind.value, "14");
    EXPECT_EQ(wind.row, 1);
    EXPECT_EQ(settings[1]->GetTypeId(), kPlainKind);
    EXPECT_EQ(settings[1]->row, 5);
    EXPECT_EQ(settings[1]->width, 8);
}

TEST(LayoutFile, TheLayerOfOlderAndDamagedSettingsLiesIn1To9)
{
    struct Case {
        std::int32_t legacyLayer;
        bool hasLayer;
        std::int32_t layer;
        std::int32_t expected;
    };
    // Without a layer, or with a stored 0, the layer is the legacy value plus 5: 2 gives 7. Each
    // result is then held to 1 to 9, so -4 gives 1 and 7 gives 12, cut to 9. A stored value other
    // than 0 wins over the legacy one and is held to the same range.
    const Case cases[] = {
        { 2, false, 0, 7 }, // written before the layer field: legacy + 5
        { -4, false, 0, 1 },
        { 0, true, 0, 5 }, // a stored 0 means legacy + 5 as well
        { 0, true, 3, 3 },
        { 0, true, 12, 9 },
        { 0, true, -3, 1 },
        { 7, false, 0, 9 },
    };
    for (const Case& c : cases) {
        // The locked byte is 3 to show that the flag is a test for non-zero, not for 1.
        const Bytes settings = SettingsChunk(0, 0, 2, 2, c.legacyLayer, 3, c.hasLayer ? &c.layer : nullptr);
        const Bytes records = Bytes().Record(kPlainKind, settings);
        CDisplayViewArrangementSet read;
        ASSERT_TRUE(ReadLayout(
            LayoutHead().Raw(ArrangementChunk(1)).Raw(PageSetChunk(1)).Raw(PageChunk(25, 51, 1, records)), read));
        const Settings& item = *read.PageSets()[0]->Pages()[0]->Arrangement().Settings().at(0);
        EXPECT_EQ(item.layer, c.expected) << c.legacyLayer << " " << c.layer;
        EXPECT_TRUE(item.locked) << "any byte but 0 locks";
    }
}

TEST(LayoutFile, APageWithADamagedGridIsGriddedFromItsPageSet)
{
    struct Case {
        std::int32_t rows;
        std::int32_t columns;
        std::uint32_t setWidth;
        std::uint32_t setHeight;
        std::int32_t rowsAfter;
        std::int32_t columnsAfter;
    };
    // A usable stored grid wins over the page set's size, as 30 x 60 does in the first row. One
    // bad number, 0 or less or above 1000, replaces both. The results fit one cell per 12.5 units:
    // 600 / 12.5 = 48 rows and 1000 / 12.5 = 80 columns. A set of 40 x 40 is too small and leaves
    // 25 x 51, while 90000 / 12.5 = 7200 is cut to 1000.
    const Case cases[] = {
        { 30, 60, 640, 320, 30, 60 },
        { 0, 51, 1000, 600, 48, 80 },
        { 25, 1001, 1000, 600, 48, 80 },
        { -1, -1, 600, 1000, 80, 48 },
        { 0, 0, 40, 40, 25, 51 }, // the set gives no grid
        { 0, 0, 90000, 90000, 1000, 1000 },
    };
    for (const Case& c : cases) {
        const Bytes records = Bytes().Record(kPlainKind, SettingsChunk(1, 1, 2, 2));
        CDisplayViewArrangementSet read;
        ASSERT_TRUE(ReadLayout(LayoutHead()
                                   .Raw(ArrangementChunk(1))
                                   .Raw(PageSetChunk(1, c.setWidth, c.setHeight))
                                   .Raw(PageChunk(c.rows, c.columns, 1, records)),
            read));
        CDisplayView& page = *read.PageSets()[0]->Pages()[0];
        EXPECT_EQ(page.Arrangement().Rows(), c.rowsAfter) << c.rows << " x " << c.columns;
        EXPECT_EQ(page.Arrangement().Columns(), c.columnsAfter) << c.rows << " x " << c.columns;
        EXPECT_EQ(page.Arrangement().Settings().at(0)->row, 1) << "cells are kept";
        // The page has no name, so its title comes from the kinds in its signature, which has to
        // be computed first. A kind without a catalogue record shows up as "type-" and its id.
        page.ComputeSignature();
        EXPECT_EQ(page.GetTitle(), "type-9002");
    }
}

TEST(LayoutFile, ASinglePageFileHoldsOnePageRecord)
{
    PageFixture fixture(640, 320);
    fixture.page->name = "Wind";
    fixture.Add(Placed<TextSettings>(3, 4, 5, 6));
    const std::string path = TestPath("wind.dvpage");
    ASSERT_TRUE(fixture.page->SavePath(path, {}, CDisplayView::kPageFileTypeId));
    EXPECT_EQ(CSerializable::ReadFileTypeId(path), CDisplayView::kPageFileTypeId);

    // The page is given the page set as its parent but is not added to its pages, so the identical
    // page found below is the one that was saved.
    CDisplayView imported(fixture.pageSet);
    ASSERT_TRUE(imported.LoadPath(path, {}, CDisplayView::kPageFileTypeId));
    EXPECT_EQ(imported.name, "Wind");
    ASSERT_EQ(imported.Arrangement().Settings().size(), 1u);
    EXPECT_EQ(imported.Arrangement().Settings()[0]->column, 4);
    EXPECT_NE(fixture.pageSet->FindIdenticalPage(imported), nullptr);
    // The same file asked for as a layout is refused, because the type id in the file has to match
    // the one requested.
    EXPECT_FALSE(imported.LoadPath(path, {}, CDisplayViewArrangementSet::kPageLayoutFileTypeId));
}

TEST(CurrentPageFile, IsReadOnlyWhenItHoldsExactly20Bytes)
{
    struct Case {
        std::size_t size;
        bool read;
    };
    // A signature is five type ids of 4 bytes, 20 in all. Six ids make 24 bytes, which are then
    // cut to the wanted size, so the 21-byte file holds a full signature plus one byte and is
    // still refused.
    const Case cases[] = { { 20, true }, { 19, false }, { 21, false }, { 0, false } };
    for (const Case& c : cases) {
        Bytes bytes;
        for (std::uint32_t id : { 111u, 43u, 22u, 0u, 0u, 7u })
            bytes.U32(id);
        WriteFile(CDisplayViewArrangementSet::CurrentPagePath(), bytes.data.substr(0, c.size));
        CDisplayViewArrangementSet arrangementSet;
        arrangementSet.LoadAtStartup();
        // A refused file leaves the signature all zero instead of partly filled.
        const CDisplayView::Signature expected
            = c.read ? CDisplayView::Signature { 111, 43, 22, 0, 0 } : CDisplayView::Signature {};
        EXPECT_EQ(arrangementSet.savedSignature, expected) << c.size;
    }
}

TEST(LoadAtStartup, AFreshDataFolderGetsTheDefaultLayout)
{
    // The test needs a data folder without a layout; with one in place, LoadAtStartup would read
    // that instead.
    ASSERT_FALSE(FileExists(CDisplayViewArrangementSet::LayoutPath()));
    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.LoadAtStartup();
    ASSERT_EQ(arrangementSet.PageSets().size(), 2u);
    EXPECT_EQ(arrangementSet.PageSets()[0]->width, 1000u);
    EXPECT_EQ(arrangementSet.PageSets()[0]->height, 600u);
    EXPECT_EQ(arrangementSet.PageSets()[1]->width, 600u);
    EXPECT_EQ(arrangementSet.PageSets()[1]->height, 1000u);
    for (const auto& pageSet : arrangementSet.PageSets()) {
        ASSERT_EQ(pageSet->Pages().size(), 7u);
        EXPECT_TRUE(pageSet->Pages()[0]->Arrangement().HasUsableGrid());
    }
    // The default is put in place byte for byte, and no ".unreadable" copy appears because there
    // was nothing to set aside.
    EXPECT_EQ(
        ReadFile(CDisplayViewArrangementSet::LayoutPath()), ReadFile(GetBuiltinPath("default_page_layout", "pstf")));
    EXPECT_FALSE(FileExists(CDisplayViewArrangementSet::LayoutPath() + ".unreadable"));
}

TEST(LoadAtStartup, AnUnreadableLayoutIsKeptAsideAndTheDefaultUsed)
{
    // The page set announces 101 pages and none follow, so the read fails as a whole.
    const Bytes damaged = LayoutHead().Raw(ArrangementChunk(1)).Raw(PageSetChunk(101));
    WriteFile(CDisplayViewArrangementSet::LayoutPath(), damaged.data);
    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.LoadAtStartup();
    EXPECT_EQ(arrangementSet.PageSets().size(), 2u);
    // The damaged bytes are kept under a second name before the default takes their place, so the
    // user's file is not lost.
    EXPECT_EQ(ReadFile(CDisplayViewArrangementSet::LayoutPath() + ".unreadable"), damaged.data);
    EXPECT_EQ(
        ReadFile(CDisplayViewArrangementSet::LayoutPath()), ReadFile(GetBuiltinPath("default_page_layout", "pstf")));
}

TEST(Save, WritesOnlyTheCurrentPageUntilSomethingIsModifiedThenAlways)
{
    const std::string layout = CDisplayViewArrangementSet::LayoutPath();
    const std::string currentPage = CDisplayViewArrangementSet::CurrentPagePath();
    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.LoadAtStartup();
    // Deleting the layout makes a later write visible: if the file exists again, Save wrote it.
    ASSERT_EQ(std::remove(layout.c_str()), 0);

    // Save reports success although it wrote just the 20-byte record of the current page.
    EXPECT_TRUE(arrangementSet.Save());
    EXPECT_FALSE(FileExists(layout));
    EXPECT_EQ(ReadFile(currentPage).size(), 20u);

    CDisplayView* page = arrangementSet.GetCurrentPageSet()->GetCurrentPage();
    // The new item goes to the end of the page, so it does not change the first five kinds that
    // the signature holds. MarkModified is what makes the next Save write the layout.
    page->Arrangement().AppendSettings(Placed(0, 0, 4, 4));
    page->MarkModified();
    EXPECT_TRUE(arrangementSet.Save());
    EXPECT_TRUE(FileExists(layout));
    // The first five kinds of the default layout's chart page: the chart,
    // speed, course, depth and the drop-mark button.
    EXPECT_EQ(ReadFile(currentPage), Bytes().U32(111).U32(42).U32(41).U32(36).U32(103).data);

    // Nothing is marked modified again before this Save, and the layout is written all the same.
    ASSERT_EQ(std::remove(layout.c_str()), 0);
    EXPECT_TRUE(arrangementSet.Save());
    EXPECT_TRUE(FileExists(layout)) << "every later save writes the layout";
}

TEST(Save, AFailedWriteKeepsTheOldLayout)
{
    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.LoadAtStartup();
    const std::string before = ReadFile(CDisplayViewArrangementSet::LayoutPath());
    CDisplayView* page = arrangementSet.GetCurrentPageSet()->GetCurrentPage();
    // 200 more items take far more than the 100 bytes of room left by the limit below, so the
    // write is bound to fail part way.
    for (int i = 0; i < 200; ++i)
        page->Arrangement().AppendSettings(Placed<TextSettings>(0, 0, 1, 1));
    page->MarkModified();
    {
        // The limit ends with this block, before the layout is read back.
        const FileSizeLimit limit(before.size() + 100);
        EXPECT_FALSE(arrangementSet.Save());
    }
    EXPECT_EQ(ReadFile(CDisplayViewArrangementSet::LayoutPath()), before);
}

TEST(LoadLayout, WithAWindowSelectsItsArrangementAndSaves)
{
    CDisplayViewArrangementSet source;
    FillLayout(source);
    const std::string path = TestPath("import.pstf");
    ASSERT_TRUE(source.SaveToFile(path));

    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.SetScale(100.0);
    // At this scale a unit is a pixel. A window of 590 x 990 is close to the 600 x 1000 set and
    // far from the 1000 x 600 one, so "Phone" becomes current.
    ASSERT_TRUE(arrangementSet.LoadLayout(path, 590, 990));
    EXPECT_EQ(arrangementSet.CurrentPageSet()->name, "Phone");
    EXPECT_TRUE(arrangementSet.IsModified());
    // The import is saved at once: the layout file already equals the imported file, without a
    // call to Save.
    EXPECT_EQ(ReadFile(CDisplayViewArrangementSet::LayoutPath()), ReadFile(path));

    EXPECT_FALSE(arrangementSet.LoadLayout(TestPath("missing.pstf"), 590, 990));
}

// A file cut short is refused whole: the page sets, pages and items stay as
// they were, and so does the layout file.
TEST(LoadLayout, ADamagedFileLeavesTheLayoutAsItWas)
{
    CDisplayViewArrangementSet source;
    FillLayout(source);
    const std::string whole = TestPath("whole.pstf");
    ASSERT_TRUE(source.SaveToFile(whole));
    const std::string bytes = ReadFile(whole);
    const std::string damaged = TestPath("damaged.pstf");
    const std::string backup = CDisplayViewArrangementSet::LayoutPath() + ".backup";

    struct Case {
        const char* how;
        std::function<bool(CDisplayViewArrangementSet&)> load;
    };
    // Three ways into the same reader. Reverting reads the backup file, so the damaged bytes are
    // copied there first, and a failed copy would count as a failed load.
    const Case cases[] = {
        { "Load Layout", [&](CDisplayViewArrangementSet& set) { return set.LoadLayout(damaged, 1000, 600); } },
        { "read", [&](CDisplayViewArrangementSet& set) { return set.ReadFromFile(damaged); } },
        { "Revert to Saved",
            [&](CDisplayViewArrangementSet& set) {
                return CopyFileBytes(damaged, backup) && set.RevertToSaved(1000, 600);
            } },
    };
    // A third, two thirds and all but one byte: a cut inside the very last record must be refused
    // as well.
    for (const std::size_t length : { bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1 }) {
        WriteFile(damaged, bytes.substr(0, length));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.how) + ", " + std::to_string(length) + " of " + std::to_string(bytes.size()));
            CDisplayViewArrangementSet arrangementSet;
            arrangementSet.LoadAtStartup();
            // Marked modified and saved, so that the Save after the failed load writes the layout
            // again. Otherwise it would write just the current page, and comparing the files would
            // prove nothing about the sets in memory.
            arrangementSet.MarkModified();
            ASSERT_TRUE(arrangementSet.Save());
            const std::string saved = ReadFile(CDisplayViewArrangementSet::LayoutPath());
            // Pointers are kept, not contents: a failed load must leave the same page-set objects,
            // so that whoever refers to them still can.
            std::vector<const CDisplayViewPageSet*> pageSets;
            std::vector<std::size_t> pages;
            for (const auto& pageSet : arrangementSet.PageSets()) {
                pageSets.push_back(pageSet.get());
                pages.push_back(pageSet->Pages().size());
            }

            EXPECT_FALSE(c.load(arrangementSet));
            std::vector<const CDisplayViewPageSet*> pageSetsAfter;
            std::vector<std::size_t> pagesAfter;
            for (const auto& pageSet : arrangementSet.PageSets()) {
                pageSetsAfter.push_back(pageSet.get());
                pagesAfter.push_back(pageSet->Pages().size());
            }
            EXPECT_EQ(pageSetsAfter, pageSets);
            EXPECT_EQ(pagesAfter, pages);
            // Saving again turns the items in memory into bytes, which must equal those from
            // before the load.
            ASSERT_TRUE(arrangementSet.Save());
            EXPECT_EQ(ReadFile(CDisplayViewArrangementSet::LayoutPath()), saved);
            // Each case starts without a backup file; the reverting case makes its own.
            std::remove(backup.c_str());
        }
    }
}

TEST(Backup, RevertingCopiesTheBackupBackAndRestoringReplacesAReadableLayout)
{
    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.LoadAtStartup();
    const std::string defaultLayout = ReadFile(CDisplayViewArrangementSet::LayoutPath());
    // Copies the default layout aside before it is changed below.
    ASSERT_TRUE(arrangementSet.SaveBackup());

    // Adds pages and a page set to the loaded layout, and the check on the saved file makes sure
    // that there is a change to revert.
    FillLayout(arrangementSet);
    arrangementSet.MarkModified();
    ASSERT_TRUE(arrangementSet.Save());
    ASSERT_NE(ReadFile(CDisplayViewArrangementSet::LayoutPath()), defaultLayout);

    // The 2 page sets and 7 pages are those of the backup, so the additions are gone from memory
    // too.
    ASSERT_TRUE(arrangementSet.RevertToSaved(1000, 600));
    EXPECT_EQ(arrangementSet.PageSets().size(), 2u);
    EXPECT_EQ(arrangementSet.PageSets()[0]->Pages().size(), 7u) << "the default layout's pages";

    FillLayout(arrangementSet);
    arrangementSet.MarkModified();
    ASSERT_TRUE(arrangementSet.Save());
    ASSERT_TRUE(arrangementSet.RestoreDefaultLayout(1000, 600));
    EXPECT_EQ(arrangementSet.PageSets().size(), 2u);
    // The layout replaced here was readable, so it is not set aside as an unreadable one would be
    // at startup.
    EXPECT_FALSE(FileExists(CDisplayViewArrangementSet::LayoutPath() + ".unreadable"));
}

} // namespace
