#pragma once

#include <string>
#include <string_view>

// Paths as 8-bit text. '/' separates folders, and so does '\' in paths that
// came from Windows files; ':' is an ordinary file-name character.

// The text before the last separator; "." when there is none.
std::string GetFolder(std::string_view path);

// The text after the last separator; the whole path when there is none.
std::string GetFileName(std::string_view path);

// The file name without its extension.
std::string GetFileTitle(std::string_view path);

// The text after the last '.' of the file name; empty when it has none.
std::string GetExtension(std::string_view path);

// True when the name ends with '.' and the extension (given without the
// dot), ignoring case, and has something before the dot.
bool HasExtension(std::string_view name, std::string_view extension);

// The path with the extension of its file name replaced by `extension`,
// which carries its own dot; appended when the file name has none.
std::string ReplaceFileExtension(std::string_view path, std::string_view extension);

// A file name made of the letters, digits and "_-.+" of the text, in order,
// at most 25 characters. Leading dots are dropped, so the result is never
// hidden, "." or ".."; it may be empty.
std::string SafeFileName(std::string_view name);

// The same with one blank between the words kept: the name a save chooser
// suggests for a thing the user named ("Close Test.gpx").
std::string SuggestedFileName(std::string_view name);

// A name that stays one folder entry: not empty, ".", or "..", and without
// '/', '\' or NUL.
bool IsPlainFileName(std::string_view name);

// A relative path of plain names joined by '/': no empty component, so it
// neither begins nor ends with '/' nor holds "//".
bool IsPlainRelativePath(std::string_view path);

// A path in the temporary folder named "tmp<random number>.<extension>"
// that does not exist yet.
std::string MakeTempFileName(std::string_view extension);

// Splits "scheme://host/path"; the scheme is lower-cased. Without "://"
// the scheme and host are empty and the path is the whole URL; without a
// '/' after the host the host is empty and the path is the whole URL.
void SplitUrl(std::string_view url, std::string& scheme, std::string& host, std::string& path);

// As SplitUrl for the text before the first '?'; the text after it is the
// query.
void SplitUrlWithQuery(
    std::string_view url, std::string& scheme, std::string& host, std::string& path, std::string& query);
