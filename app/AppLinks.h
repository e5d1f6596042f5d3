#pragma once

#include "core/web/Endpoints.h"

#include <cstdint>
#include <string>

class KeyValueFile;

// What a word of a command line asks for when it is no local file: a
// command and its parameter. Links of the program's own scheme
// ("veltrope://view?lat=50&lon=-1") name the command by the file title of
// their path, or of their host when the path has none, and carry the query
// as parameter; a "file" link opens its decoded path; a web link is
// fetched. Any other word gives no command.
struct AppLink {
    std::string command; // lower case; empty for none
    std::string parameter;
};

inline constexpr const char* kAppLinkScheme = "veltrope";

AppLink ReadAppLink(const std::string& word);

// The command's name as it is kept pending: the lower-cased file title.
std::string AppCommandName(const std::string& command);

// A file a link names on a web server. The path is percent-decoded; the
// query is dropped.
struct LinkedFile {
    WebEndpoint server;
    std::string path;
};

// Reads a web link ("http://host:port/path"); false for a link without a
// host, with a port outside 1 to 65535, or with a path that is not "/"
// followed by plain names once decoded (no "..", "." or empty component),
// so that no link reaches outside the folder its file is written to.
bool ReadLinkedFile(const std::string& link, LinkedFile& file);

// A linked file larger than this (1 GiB unless set) is not kept.
std::int64_t LinkedFileSizeLimit();
void SetLinkedFileSizeLimit(std::int64_t bytes);

// The "lat" and "lon" of a link's keys; false unless both are finite and
// within ±90 and ±180 degrees.
bool ReadLinkPosition(const KeyValueFile& keys, double& lat, double& lon);
