#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Names of new marks, routes, waypoints and tracks come from templates
// numbered at their last '#': "P#" gives P1, P2, ..., "R#" R1, R2, ....
// A name made here is never longer than an object file stores
// (CSerializable::Chunk::FitString).

// Finds the number for a template among existing names: the template is
// expanded with ExpandDateTimeTemplate first; the text before its last '#'
// is the prefix, and the number one more than the largest number that
// follows the prefix in a name beginning with it (0 when none does).
// Numbers are read as decimals at the start of the rest of the name and
// saturate at the limits of 64 bits.
class UniqueNameNumbering {
public:
    explicit UniqueNameNumbering(std::string_view pattern);

    void Consider(std::string_view existingName);

    // The expanded template with its last '#' replaced by the number; a
    // template without '#' as it is.
    std::string Result() const;

private:
    std::string m_expanded;
    std::size_t m_hash; // position of the last '#', or npos
    std::int64_t m_largest = 0;
};

// The unique name for a template among the names of the objects (pointers
// or smart pointers to objects with a `name`).
template <typename Objects> std::string MakeUniqueName(std::string_view pattern, const Objects& objects)
{
    UniqueNameNumbering numbering(pattern);
    for (const auto& object : objects)
        numbering.Consider(object->name);
    return numbering.Result();
}

// The name with its last '#' replaced by the decimal number, or with the
// number appended when it has none.
std::string ReplaceLastHash(std::string_view name, std::int64_t number);

// The name with its first "%R" replaced by the route's name.
std::string ReplaceRouteName(std::string_view pattern, std::string_view routeName);

// The category of a new object from its template's category: its date and
// time fields expanded, fitted to what the files store (FitCategoryPath).
std::string ExpandCategoryTemplate(std::string_view pattern);
