/*
 * Turns blocks of received bytes into whole lines by collecting characters in a fixed buffer.
 * ReadFrom resets the count of lines, then passes blocks to Feed, which calls Dispatch at a line
 * feed. The partial line outlives the call, so a sentence split over two reads is joined.
 */
#include "instruments/connections/NMEALineAssembler.h"

#include "instruments/connections/NMEADebugLog.h"
#include "instruments/sentences/NMEASentence.h"

#include <QIODevice>

CNMEALineAssembler::CNMEALineAssembler(CNMEASource& source, int lineLimit)
    : m_source(source)
    , m_lineLimit(lineLimit)
{ }

std::size_t CNMEALineAssembler::Feed(const char* bytes, std::size_t count)
{
    std::size_t taken = 0;
    while (taken < count && !LimitReached()) {
        const char c = bytes[taken++];
        if (c == '\n') {
            if (m_length > 0)
                Dispatch();
        } else if (c != '\r') {
            // The 200th character drops the 199 held and becomes the first of a new line.
            if (m_length == kMaxLineLength) {
                NMEADebugLog().Write(kOverlongLine);
                m_length = 0;
            }
            m_line[m_length++] = c;
        }
    }
    return taken;
}

void CNMEALineAssembler::ReportFlood()
{
    NMEADebugLog().Write(kFlood);
}

void CNMEALineAssembler::ReadFrom(QIODevice& device)
{
    BeginCall();
    char block[kBlockSize];
    for (;;) {
        const qint64 count = device.read(block, kBlockSize);
        if (count <= 0)
            return;
        const std::size_t taken = Feed(block, static_cast<std::size_t>(count));
        if (LimitReached()) {
            const qint64 left = device.bytesAvailable();
            // A limit met exactly on the last byte, with nothing waiting, has lost nothing and is
            // not logged.
            if (taken < static_cast<std::size_t>(count) || left > 0) {
                device.skip(left);
                ReportFlood();
            }
            return;
        }
    }
}

void CNMEALineAssembler::Dispatch()
{
    // The buffer has one byte more than kMaxLineLength, so the terminator fits.
    m_line[m_length] = '\0';
    m_length = 0;
    ++m_linesThisCall;
    NMEADebugLog().Write(m_line);
    ProcessNMEASentence(m_line, &m_source);
}
