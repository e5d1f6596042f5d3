// ostrel-layoutwriter: makes a page layout file from its description.
//
//   ostrel-layoutwriter DESCRIPTION OUTPUT.pstf
//
// The description format is that of ReadLayoutDescription. Every item kind
// the program registers is known; the build makes the built-in default
// layout with it.

#include "displayviews/ArrangementSet.h"
#include "displayviews/layoutwriter/LayoutDescription.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ostrel-layoutwriter DESCRIPTION OUTPUT.pstf\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "ostrel-layoutwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    CDisplayViewArrangementSet layout;
    std::string error;
    if (!ReadLayoutDescription(in, layout, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!layout.SaveToFile(argv[2])) {
        std::fprintf(stderr, "ostrel-layoutwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
