#include "core/text/Tokenizer.h"

void SplitString(std::string_view text, char separator, std::vector<std::string>& pieces)
{
    for (;;) {
        const auto end = text.find(separator);
        pieces.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

void TokenizeText(std::string_view text, std::string_view separators, std::string_view punctuation,
    std::vector<std::string>& tokens, std::string_view quotes)
{
    std::string current;
    const auto flush = [&] {
        if (!current.empty())
            tokens.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (separators.find(c) != std::string_view::npos) {
            flush();
        } else if (punctuation.find(c) != std::string_view::npos) {
            flush();
            tokens.emplace_back(1, c);
        } else if (quotes.find(c) != std::string_view::npos) {
            flush();
            const auto close = text.find(c, i + 1);
            tokens.emplace_back(
                text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            if (close == std::string_view::npos)
                return;
            i = close;
        } else {
            current += c;
        }
    }
    flush();
}
