#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends the pieces between separator characters, empty pieces included;
// the piece after the last separator is always appended, so an empty text
// gives one empty piece.
void SplitString(std::string_view text, char separator, std::vector<std::string>& pieces);

// Splits a text into tokens, left to right. A separator character ends the
// current token (added when not empty). A punctuation character ends it
// likewise and is added as a token of its own. A quote character ends it
// likewise and starts a quoted token that runs to the same quote character;
// the quoted token holds everything in between and is added even when
// empty. Any other character extends the current token.
void TokenizeText(std::string_view text, std::string_view separators, std::string_view punctuation,
    std::vector<std::string>& tokens, std::string_view quotes);

// The same, with tokens that are views into the text.
void TokenizeTextViews(std::string_view text, std::string_view separators, std::string_view punctuation,
    std::vector<std::string_view>& tokens, std::string_view quotes);
