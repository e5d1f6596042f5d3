// The busy-port corpus of nmea_dispatch_bench sent by a thread over a
// loopback TCP connection into a real CTCPIPConnection, with five
// subscribers on every sentence channel and on the raw channel.
//
// A read dispatches at most 200 lines and drops what it finds beyond, so
// the paced sender sends a block of lines and waits until the receiver has
// counted it: reported with the lines lost (there must be none) and, beside
// it, the same corpus dispatched from memory in the same run. The unpaced
// sender writes as fast as the socket takes it: reported with the lines
// the flood rule dropped.

#include "bench/NMEACorpus.h"
#include "core/units/Units.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/TCPIPConnection.h"

#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ostrel::bench::BusyPortCorpus;
using ostrel::bench::CorpusSubscribers;
using ostrel::bench::DispatchAll;
using Clock = std::chrono::steady_clock;

// Lines of one block of the paced sender: fewer than a read may dispatch.
constexpr std::size_t kBlockLines = 199;

// The line that ends an unpaced run, numbered by the run.
std::string EndMarker(int run)
{
    return ostrel::test::WithChecksum("$PXEND," + std::to_string(run)) + "\r\n";
}

// Counts the corpus lines the TCP connection passes on, for the sender
// thread to see, and notes the end marker of the current run (one of an
// earlier run may still come).
class ReceivedLines final : public Listener<CNMEA_Raw> {
public:
    void OnUpdate(CNMEA_Raw& raw) override
    {
        if (raw.source != source)
            return;
        if (std::strncmp(raw.text, "$PXEND", 6) != 0)
            count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        else if (endMarker == raw.text)
            endSeen.store(true, std::memory_order_release);
    }

    const CNMEASource* source = nullptr;
    std::string endMarker; // set before a run starts
    std::atomic<std::uint64_t> count { 0 };
    std::atomic<bool> endSeen { false };
};

// The server end: a plain socket on 127.0.0.1 that the connection reaches,
// written by the sender thread.
class SenderSocket {
public:
    SenderSocket()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port = ntohs(address.sin_port);
    }
    ~SenderSocket()
    {
        ::close(m_peer);
        ::close(m_listener);
    }
    SenderSocket(const SenderSocket&) = delete;
    SenderSocket& operator=(const SenderSocket&) = delete;

    // Blocks go out at once, not held back until the last is acknowledged.
    void Accept()
    {
        m_peer = ::accept(m_listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(m_peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    void Send(const char* bytes, std::size_t size) const
    {
        while (size > 0) {
            const ssize_t sent = ::send(m_peer, bytes, size, MSG_NOSIGNAL);
            if (sent <= 0)
                std::abort();
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }

    std::uint16_t port = 0;

private:
    int m_listener = -1;
    int m_peer = -1;
};

// The corpus as one text, with where each block of lines ends.
struct CorpusText {
    std::string text;
    std::vector<std::size_t> blockEnds; // byte offsets
    std::vector<std::uint64_t> blockLines; // lines up to each block's end
};

const CorpusText& TheCorpusText()
{
    static const CorpusText corpus = [] {
        CorpusText made;
        const std::vector<std::string>& lines = BusyPortCorpus();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            made.text += lines[i] + "\r\n";
            if ((i + 1) % kBlockLines == 0 || i + 1 == lines.size()) {
                made.blockEnds.push_back(made.text.size());
                made.blockLines.push_back(i + 1);
            }
        }
        return made;
    }();
    return corpus;
}

// The connection to the sender, with the subscribers, as in the program.
class Link {
public:
    Link()
    {
        g_units->variationLatitude = 51.9;
        g_units->variationLongitude = 4.4;
        TCPIPSettings().ipAddress = "127.0.0.1";
        TCPIPSettings().port = sender.port;
        connection = CDataConnection::Create(CDataConnection::kTCPIP);
        connection->StopRelaying();
        received.source = connection.get();
        std::thread accepting([this] { sender.Accept(); });
        connection->Open();
        while (connection->StatusText().find(" open") == std::string::npos)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        accepting.join();
    }

    // Runs the event loop until the condition holds; a timer wakes it.
    template <typename Condition> void ReceiveUntil(Condition condition)
    {
        QTimer wake;
        wake.start(5);
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    SenderSocket sender;
    CorpusSubscribers subscribers;
    ReceivedLines received;
    std::unique_ptr<CDataConnection> connection;
};

Link& TheLink()
{
    static Link link;
    return link;
}

double InMemoryLinesPerSecond(const std::vector<std::string>& lines)
{
    CNoConnection source;
    source.StopRelaying();
    const auto start = Clock::now();
    DispatchAll(lines, source);
    const std::chrono::duration<double> took = Clock::now() - start;
    return static_cast<double>(lines.size()) / took.count();
}

void PacedOverTCP(benchmark::State& state)
{
    Link& link = TheLink();
    const CorpusText& corpus = TheCorpusText();
    const auto total = static_cast<std::uint64_t>(BusyPortCorpus().size());
    DispatchAll(BusyPortCorpus(), *link.connection); // warm-up: fills the pools
    double inMemory = 0.0;
    std::uint64_t lost = 0;
    for (auto _ : state) {
        inMemory += InMemoryLinesPerSecond(BusyPortCorpus());
        const std::uint64_t before = link.received.count.load();
        std::atomic<bool> done { false };
        const auto start = Clock::now();
        std::thread sender([&] {
            std::size_t from = 0;
            for (std::size_t block = 0; block < corpus.blockEnds.size(); ++block) {
                link.sender.Send(corpus.text.data() + from, corpus.blockEnds[block] - from);
                from = corpus.blockEnds[block];
                // Waits for the block, or gives up on it after a second.
                const auto sent = Clock::now();
                while (link.received.count.load(std::memory_order_acquire) < before + corpus.blockLines[block]
                    && Clock::now() - sent < std::chrono::seconds(1))
                    std::this_thread::yield();
            }
            done.store(true, std::memory_order_release);
        });
        link.ReceiveUntil(
            [&] { return link.received.count.load() == before + total || done.load(std::memory_order_acquire); });
        const std::chrono::duration<double> took = Clock::now() - start;
        sender.join();
        state.SetIterationTime(took.count());
        lost += before + total - link.received.count.load();
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double lines = static_cast<double>(total) * iterations;
    state.counters["lines"] = static_cast<double>(total);
    state.counters["lines_per_second"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    state.counters["lines_lost"] = static_cast<double>(lost);
    state.counters["in_memory_lines_per_second"] = inMemory / iterations;
    state.counters["share_of_in_memory"]
        = benchmark::Counter(lines / (inMemory / iterations), benchmark::Counter::kIsRate);
}
BENCHMARK(PacedOverTCP)->UseManualTime()->Unit(benchmark::kMillisecond);

void UnpacedOverTCP(benchmark::State& state)
{
    Link& link = TheLink();
    const CorpusText& corpus = TheCorpusText();
    const auto total = static_cast<std::uint64_t>(BusyPortCorpus().size());
    std::uint64_t dropped = 0;
    int run = 0;
    for (auto _ : state) {
        const std::uint64_t before = link.received.count.load();
        const std::string marker = EndMarker(++run);
        link.received.endMarker = marker;
        link.received.endSeen.store(false);
        const auto start = Clock::now();
        std::thread sender([&] {
            link.sender.Send(corpus.text.data(), corpus.text.size());
            // The end marker, again until it is seen: a flood may drop it.
            while (!link.received.endSeen.load(std::memory_order_acquire)) {
                link.sender.Send(marker.data(), marker.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        link.ReceiveUntil([&] { return link.received.endSeen.load(std::memory_order_acquire); });
        const std::chrono::duration<double> took = Clock::now() - start;
        sender.join();
        state.SetIterationTime(took.count());
        dropped += before + total - link.received.count.load();
    }
    const double lines = static_cast<double>(total) * static_cast<double>(state.iterations());
    state.counters["lines"] = static_cast<double>(total);
    state.counters["lines_per_second"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    state.counters["lines_dropped"] = static_cast<double>(dropped);
}
BENCHMARK(UnpacedOverTCP)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
