#pragma once

#include <cstddef>

class CNMEASource;
class QIODevice;

// Cuts the bytes a connection receives into lines and hands each to the
// NMEA debug log and then to the sentence dispatcher, with the connection
// as source. A line feed ends a line and carriage returns are dropped, so
// CR LF, LF and LF CR end lines alike and a bare CR ends none; empty lines
// are skipped. A line holds at most kMaxLineLength characters: the byte
// after them logs kOverlongLine and starts the line afresh. A partial line
// waits for the next bytes.
//
// One read of a connection (a call) dispatches at most its line limit of
// lines. The rest of what the call has is then dropped and kFlood logged,
// so that a flood never holds the user interface for long.
class CNMEALineAssembler {
public:
    static constexpr std::size_t kMaxLineLength = 199;
    // The most a call reads from its device at a time.
    static constexpr std::size_t kBlockSize = 4000;
    static constexpr const char* kOverlongLine = "Error: Data not NMEA format.";
    static constexpr const char* kFlood = "Error: too many sentences - discarding the input buffer";

    CNMEALineAssembler(CNMEASource& source, int lineLimit);
    CNMEALineAssembler(const CNMEALineAssembler&) = delete;
    CNMEALineAssembler& operator=(const CNMEALineAssembler&) = delete;

    void BeginCall() { m_linesThisCall = 0; }
    // Dispatches the lines among the bytes; returns how many bytes it took:
    // all of them, or fewer once the call's line limit is reached.
    std::size_t Feed(const char* bytes, std::size_t count);
    bool LimitReached() const { return m_linesThisCall >= m_lineLimit; }
    // Logs that a call dropped input at its limit.
    static void ReportFlood();

    // One call over a device: reads it block by block until it is empty or
    // the limit is reached, and then drops what it still holds.
    void ReadFrom(QIODevice& device);

    // Forgets a partial line.
    void Reset() { m_length = 0; }

private:
    void Dispatch();

    CNMEASource& m_source;
    int m_lineLimit;
    int m_linesThisCall = 0;
    std::size_t m_length = 0;
    char m_line[kMaxLineLength + 1] = {};
};
