#pragma once

#include <cstdio>
#include <string>

// The NMEA debug log: while it is open, every line a connection receives
// or sends is written to it, one per line, with what went wrong on input
// ("Error: Data not NMEA format."). It is the file "nmea_debug.txt" in the
// temporary folder, replaced by each start. User-interface thread only.
class CNMEADebugLog {
public:
    static constexpr const char* kFileName = "nmea_debug.txt";

    CNMEADebugLog() = default;
    CNMEADebugLog(const CNMEADebugLog&) = delete;
    CNMEADebugLog& operator=(const CNMEADebugLog&) = delete;
    ~CNMEADebugLog() { Stop(); }

    // Opens the file afresh; false when it cannot be created.
    bool Start();
    void Stop();
    bool IsOpen() const { return m_file != nullptr; }
    // Writes the text, without a line end it may have, and a line feed.
    void Write(const char* text);

    // Where the log is written.
    static std::string Path();

private:
    std::FILE* m_file = nullptr;
};

// The program's debug log.
CNMEADebugLog& NMEADebugLog();
