#pragma once

#include "core/files/AtomicFileWriter.h"

#include <QColor>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class CSyncable;

// A GPX 1.1 file being written, with the line-style ("xstyle") and Garmin
// ("xgarmin") extension namespaces: Open writes the header, Write each
// object's element (marks "wpt", routes "rte", tracks "trk"), Close the
// footer. The file goes through a temporary file and replaces the target
// only when every write succeeded, so a failed export leaves no broken file
// and an older file of the name stays.
class CGpxWriter {
public:
    explicit CGpxWriter(std::string path);

    // Creates the temporary file and writes the header; false when it
    // cannot.
    bool Open();
    // Writes the object's element; deleted objects are left out. False
    // once any write failed.
    bool Write(const CSyncable& object);
    // Writes the footer and replaces the target; false when any step of the
    // file failed.
    bool Close();

private:
    AtomicFileWriter m_file;
    bool m_open = false;
    bool m_failed = false;
};

// Pieces of the element writers.

// The name of a line pattern code, "Solid" to "DashDotDot"; null above 4.
const char* GpxPatternName(std::uint32_t pattern);
// The code of a pattern name, compared ignoring case; 0 for an unknown one.
std::uint32_t GpxPatternCode(std::string_view name);

// " lat=\"...\" lon=\"...\"" with ten decimals, the longitude in
// [-180, 180); false for a position that is not finite or lies beyond the
// poles, which is then not written.
bool FormatGpxPosition(double latitude, double longitude, std::string& attributes);

// The texts a route or track element begins with: "name" (always), "desc"
// with the comment, "src" with the sync id unless the object does not sync
// (`idGiven` as for GpxSyncSource), "type" with the category.
bool WriteGpxObjectTexts(std::FILE* file, const CSyncable& object, const std::function<void()>& idGiven);

// "xstyle:color" with the colour's "rrggbb".
void WriteGpxColour(std::FILE* file, const QColor& colour);

// "<extensions> <xstyle:line>" with the colour, opacity, width and pattern.
bool WriteGpxLineStyle(std::FILE* file, const QColor& colour, float width, std::uint32_t pattern);

// The object's "src": its sync id text. An object without an id gets one
// here for good, as syncing it would, and `idGiven` runs so that its file
// is saved with the id.
std::string GpxSyncSource(const CSyncable& object, const std::function<void()>& idGiven);
