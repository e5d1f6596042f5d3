/*
 * Takes paths and URLs apart by searching the text for separators, and builds file names from free
 * text. The functions for titles and extensions share FileNameStart and ExtensionDot, so a dot in
 * a folder name is not taken for an extension. SafeFileName and SuggestedFileName are one filter
 * with a switch for blanks. MakeTempFileName alone looks at the disk.
 */
#include "core/files/PathUtils.h"

#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "platform/Folders.h"

#include <QRandomGenerator>

#include <sys/stat.h>

#include <utility>

namespace {

constexpr std::string_view kSeparators = "/\\";
constexpr std::size_t kMaxSafeNameLength = 25;

std::size_t FileNameStart(std::string_view path)
{
    const auto separator = path.find_last_of(kSeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// The position of the dot that starts the extension, or npos.
std::size_t ExtensionDot(std::string_view path)
{
    const auto dot = path.find_last_of('.');
    // In "a.b/c" the dot is at 1 but the name starts at 4, so there is no extension. A leading dot
    // does count: ".gpx" has an empty title and the extension "gpx".
    return dot != std::string_view::npos && dot >= FileNameStart(path) ? dot : std::string_view::npos;
}

bool IsSafeFileNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.' || c == '+';
}

bool Exists(const std::string& path)
{
    struct stat info { };
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

// The file name characters of the name, in order, at most
// kMaxSafeNameLength, without leading dots; with `keepBlanks` also one blank
// between the kept words.
std::string KeptFileNameChars(std::string_view name, bool keepBlanks)
{
    std::string kept;
    bool blankDue = false;
    for (const char c : name) {
        if (kept.size() == kMaxSafeNameLength)
            break;
        if (c == ' ') {
            // A run of blanks only sets the flag again, so it yields one blank; blanks before the
            // first kept character yield none.
            blankDue = keepBlanks && !kept.empty();
            continue;
        }
        if (!IsSafeFileNameChar(c) || (c == '.' && kept.empty()))
            continue;
        // The blank is added only together with a character after it, so the result cannot end in
        // one. With 24 characters kept there is no room for both: the blank is dropped and the
        // character becomes the 25th.
        if (std::exchange(blankDue, false) && kept.size() + 1 < kMaxSafeNameLength)
            kept += ' ';
        kept += c;
    }
    return kept;
}

} // namespace

std::string GetFolder(std::string_view path)
{
    const auto separator = path.find_last_of(kSeparators);
    return separator == std::string_view::npos ? std::string(".") : std::string(path.substr(0, separator));
}

std::string GetFileName(std::string_view path)
{
    return std::string(path.substr(FileNameStart(path)));
}

std::string GetFileTitle(std::string_view path)
{
    const std::size_t start = FileNameStart(path);
    const std::size_t dot = ExtensionDot(path);
    return std::string(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
}

std::string GetExtension(std::string_view path)
{
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

bool HasExtension(std::string_view name, std::string_view extension)
{
    // Asks for a character before the dot: ".gpx" with "gpx" has 4 <= 3 + 1 and fails. It also
    // keeps the index below from wrapping under 0.
    if (name.size() <= extension.size() + 1)
        return false;
    return name[name.size() - extension.size() - 1] == '.' && EndsWithNoCase(name, extension);
}

std::string ReplaceFileExtension(std::string_view path, std::string_view extension)
{
    // Without an extension the count is npos, which keeps the whole path.
    std::string result(path.substr(0, ExtensionDot(path)));
    result += extension;
    return result;
}

bool IsPlainFileName(std::string_view name)
{
    // The length 3 is given because a view of the bare literal would end at its NUL and not search
    // for it.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsPlainRelativePath(std::string_view path)
{
    while (true) {
        const std::size_t slash = path.find('/');
        if (!IsPlainFileName(path.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

std::string SafeFileName(std::string_view name)
{
    return KeptFileNameChars(name, false);
}

std::string SuggestedFileName(std::string_view name)
{
    return KeptFileNameChars(name, true);
}

std::string MakeTempFileName(std::string_view extension)
{
    const std::string folder = GetTempDir();
    for (;;) {
        // Joined, not formatted: a formatted text is cut at kMaxFormattedLength.
        const std::string path = folder + "/tmp" + std::to_string(QRandomGenerator::global()->bounded(1 << 30)) + "."
            + std::string(extension);
        if (!Exists(path))
            return path;
    }
}

void SplitUrl(std::string_view url, std::string& scheme, std::string& host, std::string& path)
{
    // The URL must not be a view into one of the output strings, as they are overwritten while it
    // is still being read.
    scheme.clear();
    host.clear();
    path.assign(url);
    const auto marker = url.find("://");
    if (marker == std::string_view::npos)
        return;
    scheme = ToLowerCopy(url.substr(0, marker));
    const auto slash = url.find('/', marker + 3);
    if (slash == std::string_view::npos)
        return;
    host.assign(url.substr(marker + 3, slash - marker - 3));
    path.assign(url.substr(slash));
}

void SplitUrlWithQuery(
    std::string_view url, std::string& scheme, std::string& host, std::string& path, std::string& query)
{
    // The query ends at nothing but the URL's end, and may hold slashes of
    // its own: it is cut off before the host is sought.
    const auto mark = url.find('?');
    query.assign(mark == std::string_view::npos ? std::string_view() : url.substr(mark + 1));
    SplitUrl(url.substr(0, mark), scheme, host, path);
}
