/*
 * Reads a text layout description line by line and builds screens, pages and items in an
 * arrangement set. Reader remembers the current screen and page between lines, so a screen must
 * precede its pages and a page its items. The first bad line ends the reading with a numbered
 * message. What earlier lines added stays in the arrangement set, so a caller that gets false may
 * hold a partly filled one.
 */
#include "displayviews/layoutwriter/LayoutDescription.h"

#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Takes the remainder of the line without surrounding blanks, so names may contain spaces. The
// carriage return is trimmed because getline leaves it on lines ending in CR LF. Nothing left
// gives an empty string.
std::string Rest(std::istringstream& words)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return rest;
}

// Reads `count` whole numbers in [min, max] and nothing else after them.
bool ReadNumbers(std::istringstream& words, std::vector<std::int64_t>& numbers, std::size_t count, std::int64_t min,
    std::int64_t max)
{
    numbers.assign(count, 0);
    for (std::int64_t& number : numbers) {
        // A missing word, a non-number or a value too large for 64 bits fails the extraction, so
        // the range test sees only numbers that were read.
        if (!(words >> number) || number < min || number > max)
            return false;
    }
    // With six numbers wanted, a seventh is left over here and the line is refused.
    return Rest(words).empty();
}

class Reader {
public:
    Reader(CDisplayViewArrangementSet& arrangementSet, std::string& error)
        : m_arrangementSet(arrangementSet)
        , m_error(error)
    { }

    bool Statement(const std::string& line, int lineNumber)
    {
        m_lineNumber = lineNumber;
        std::istringstream words(line);
        std::string keyword;
        // On a blank line the extraction fails first, so keyword[0] is only read from a non-empty
        // word.
        if (!(words >> keyword) || keyword[0] == '#')
            return true;
        if (keyword == "screen")
            return Screen(words);
        if (keyword == "page")
            return Page(words);
        if (keyword == "item")
            return Item(words);
        return Fail("unknown statement \"" + keyword + "\"");
    }

private:
    bool Fail(const std::string& message)
    {
        m_error = "line " + std::to_string(m_lineNumber) + ": " + message;
        return false;
    }

    bool Screen(std::istringstream& words)
    {
        std::int64_t width = 0;
        std::int64_t height = 0;
        constexpr std::int64_t kMaxSize = std::numeric_limits<std::uint32_t>::max();
        // Reading into 64 bits lets an oversized value be refused; 4294967296 cast straight to 32
        // bits would become 0.
        if (!(words >> width >> height) || width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
            return Fail("a screen needs a width and a height above 0");
        std::vector<std::unique_ptr<CDisplayViewPageSet>> added;
        added.push_back(std::make_unique<CDisplayViewPageSet>(&m_arrangementSet));
        // Taken before the vector is handed over, because later page lines work through this
        // pointer. It relies on the arrangement set keeping the same object alive.
        m_pageSet = added.back().get();
        m_pageSet->width = static_cast<std::uint32_t>(width);
        m_pageSet->height = static_cast<std::uint32_t>(height);
        m_pageSet->name = Rest(words);
        m_arrangementSet.AdoptPageSets(added);
        // Without this, an item straight after a new screen would land on the previous screen's
        // page.
        m_page = nullptr;
        return true;
    }

    bool Page(std::istringstream& words)
    {
        if (!m_pageSet)
            return Fail("a page comes after its screen");
        m_page = m_pageSet->AddPage();
        m_page->name = Rest(words);
        // The grid belongs to the page's arrangement, so it can be tested only once the page has
        // been added.
        if (!m_page->Arrangement().HasUsableGrid())
            return Fail("the screen is too small for a page grid");
        return true;
    }

    bool Item(std::istringstream& words)
    {
        if (!m_page)
            return Fail("an item comes after its page");
        std::vector<std::int64_t> numbers;
        // The upper limit makes the later casts to 32 bits lossless.
        if (!ReadNumbers(words, numbers, 6, 0, std::numeric_limits<std::int32_t>::max()))
            return Fail("an item needs six whole numbers: type id, row, column, height, width, layer");
        const auto typeId = static_cast<std::uint32_t>(numbers[0]);
        std::unique_ptr<CSerializable> object(CSerializable::Type::Create(typeId));
        // The cast gives null both for no object and for a serializable object that is not an
        // item's settings; in the second case `object` still deletes it.
        auto* settings = dynamic_cast<CDisplayView::CItemSettings*>(object.get());
        if (!settings)
            return Fail("no item kind has the type id " + std::to_string(typeId));
        // Ownership moves from the general pointer to the typed one, so that two owners never
        // delete the same object.
        object.release();
        std::unique_ptr<CDisplayView::CItemSettings> owned(settings);
        settings->row = static_cast<std::int32_t>(numbers[1]);
        settings->column = static_cast<std::int32_t>(numbers[2]);
        settings->height = static_cast<std::int32_t>(numbers[3]);
        settings->width = static_cast<std::int32_t>(numbers[4]);
        settings->layer = static_cast<std::int32_t>(numbers[5]);
        const CDisplayView::CItemArrangement& grid = m_page->Arrangement();
        // Rows and columns count from 0: on a grid of 5 rows, row 3 with height 2 gives 5 and
        // fits, while row 4 gives 6 and is refused. Adding the 64-bit numbers avoids overflow.
        if (settings->height < 1 || settings->width < 1 || numbers[1] + numbers[3] > grid.Rows()
            || numbers[2] + numbers[4] > grid.Columns())
            return Fail("the item does not fit the page's grid of " + std::to_string(grid.Rows()) + " rows and "
                + std::to_string(grid.Columns()) + " columns");
        if (settings->layer < CDisplayView::CItemSettings::kMinLayer
            || settings->layer > CDisplayView::CItemSettings::kMaxLayer)
            return Fail("the layer must be 1 to 9");
        // Handed over only after every check, so a refused item is deleted by `owned` and never
        // reaches the page.
        m_page->Arrangement().AppendSettings(std::move(owned));
        return true;
    }

    CDisplayViewArrangementSet& m_arrangementSet;
    std::string& m_error;
    CDisplayViewPageSet* m_pageSet = nullptr;
    CDisplayView* m_page = nullptr;
    int m_lineNumber = 0;
};

} // namespace

bool ReadLayoutDescription(std::istream& in, CDisplayViewArrangementSet& arrangementSet, std::string& error)
{
    // One Reader serves the whole stream, since the current screen and page must carry over from
    // line to line.
    Reader reader(arrangementSet, error);
    std::string line;
    // Blank and comment lines count too, so the number in a message matches the line in the text.
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (!reader.Statement(line, lineNumber))
            return false;
    }
    return true;
}
