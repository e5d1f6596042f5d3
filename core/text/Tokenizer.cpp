/*
 * Cuts text into pieces or tokens and appends them to the caller's vector, leaving its earlier
 * contents alone. TokenizeTextViews does the scanning, and its views are valid only while the
 * underlying text lives; TokenizeText copies them into strings.
 */
#include "core/text/Tokenizer.h"

void SplitString(std::string_view text, char separator, std::vector<std::string>& pieces)
{
    for (;;) {
        const auto end = text.find(separator);
        // With no separator left, `end` is npos and this takes the whole rest: "a,,b" gives "a",
        // "" and "b".
        pieces.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

void TokenizeTextViews(std::string_view text, std::string_view separators, std::string_view punctuation,
    std::vector<std::string_view>& tokens, std::string_view quotes)
{
    std::size_t start = 0; // of the current token
    const auto flush = [&](std::size_t end) {
        if (end > start)
            tokens.push_back(text.substr(start, end - start));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The order of the tests decides for a character listed in several sets: separator, then
        // punctuation, then quote.
        if (separators.find(c) != std::string_view::npos) {
            flush(i);
            start = i + 1;
        } else if (punctuation.find(c) != std::string_view::npos) {
            flush(i);
            tokens.push_back(text.substr(i, 1));
            start = i + 1;
        } else if (quotes.find(c) != std::string_view::npos) {
            flush(i);
            const auto close = text.find(c, i + 1);
            tokens.push_back(
                text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            // The unclosed quote has taken the rest of the text; the final flush would add it
            // again from the old `start`.
            if (close == std::string_view::npos)
                return;
            i = close;
            start = i + 1;
        }
    }
    flush(text.size());
}

void TokenizeText(std::string_view text, std::string_view separators, std::string_view punctuation,
    std::vector<std::string>& tokens, std::string_view quotes)
{
    std::vector<std::string_view> views;
    TokenizeTextViews(text, separators, punctuation, views, quotes);
    tokens.insert(tokens.end(), views.begin(), views.end());
}
