/*
 * Holds one text file open between Start and Stop and appends to it what Write is given; with no
 * file open, Stop and Write return at once.
 */
#include "instruments/connections/NMEADebugLog.h"

#include "platform/Folders.h"

#include <QtGlobal>

#include <cstring>

bool CNMEADebugLog::Start()
{
    // A second Start closes the running log before its file is replaced.
    Stop();
    const std::string path = Path();
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        qWarning("The NMEA debug log %s cannot be created", path.c_str());
        return false;
    }
    // A line at a time, so that the log holds what came before a crash.
    std::setvbuf(m_file, nullptr, _IOLBF, BUFSIZ);
    return true;
}

void CNMEADebugLog::Stop()
{
    if (!m_file)
        return;
    if (std::fclose(m_file) != 0)
        qWarning("The NMEA debug log could not be written whole");
    m_file = nullptr;
}

void CNMEADebugLog::Write(const char* text)
{
    if (!m_file)
        return;
    // Line ends are trimmed from the end only: "abc\r\n" becomes "abc" and one line feed.
    std::size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    std::fwrite(text, 1, length, m_file);
    std::fputc('\n', m_file);
}

std::string CNMEADebugLog::Path()
{
    return GetTempDir() + "/" + kFileName;
}

CNMEADebugLog& NMEADebugLog()
{
    static CNMEADebugLog log;
    return log;
}
