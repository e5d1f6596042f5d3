// Arbitrary bytes as a connection's input, cut into lines by the line
// assembler: nothing may crash or read outside a buffer; the same bytes
// give the same lines whether they come at once or in pieces of any size;
// every line relayed ends in CR LF and holds no other line end; and a call
// never dispatches more lines than its limit, dropping the rest of its
// input once it is reached.
//
// The first byte gives the limit of the limited calls (1 to 256), the
// second the longest piece (1 to 256 bytes); the rest is the input.

#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEALineAssembler.h"

#include <QBuffer>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class RelayedLines final : public Listener<CNMEA_Raw> {
public:
    void OnUpdate(CNMEA_Raw& raw) override
    {
        const std::string line = raw.text;
        Require(line.size() <= CNMEALineAssembler::kMaxLineLength + 2);
        if (!line.empty()) {
            Require(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
            Require(line.find_first_of("\r\n") == line.size() - 2);
        }
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// A source that is not itself on the raw channel.
class QuietSource {
public:
    QuietSource() { connection.StopRelaying(); }
    CNoConnection connection;
};

// The lines of the input fed in pieces, every piece a call without limit,
// and a final line end.
std::vector<std::string> LinesOf(const char* input, std::size_t size, std::size_t longestPiece)
{
    QuietSource source;
    RelayedLines relayed;
    CNMEALineAssembler assembler(source.connection, INT_MAX);
    std::size_t piece = 1;
    for (std::size_t start = 0; start < size; start += piece) {
        piece = longestPiece == 0 ? size : 1 + static_cast<unsigned char>(input[start]) % longestPiece;
        piece = std::min(piece, size - start);
        assembler.BeginCall();
        Require(assembler.Feed(input + start, piece) == piece);
    }
    assembler.BeginCall();
    Require(assembler.Feed("\n", 1) == 1);
    return relayed.lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int limit = 1 + data[0];
    const std::size_t longestPiece = 1 + data[1];
    const auto* input = reinterpret_cast<const char*>(data + 2);
    const std::size_t inputSize = size - 2;

    Require(LinesOf(input, inputSize, 0) == LinesOf(input, inputSize, longestPiece));

    // One limited call over a device.
    QuietSource source;
    RelayedLines relayed;
    CNMEALineAssembler assembler(source.connection, limit);
    QByteArray bytes(input, static_cast<qsizetype>(inputSize));
    QBuffer device(&bytes);
    Require(device.open(QIODevice::ReadOnly));
    assembler.ReadFrom(device);
    Require(relayed.lines.size() <= static_cast<std::size_t>(limit));
    Require(device.atEnd());

    // And the same bytes fed directly: what is not taken was cut at the limit.
    assembler.Reset();
    assembler.BeginCall();
    const std::size_t taken = assembler.Feed(input, inputSize);
    Require(taken <= inputSize);
    Require(taken == inputSize || assembler.LimitReached());
    return 0;
}
