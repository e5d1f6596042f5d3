// The stand-in's memory under cloud sync posts: the program ostrel-standin,
// on a folder of its own, takes 100 sync requests of 1 MiB one after the
// other, as one device posts them (each a record of 1 MiB under one of ten
// sync ids, so that the account keeps 10 MiB). Counters, in MiB: the
// stand-in's resident memory once it serves (start_mib), after the first
// post (first_mib) and after the last (end_mib), their growth from the
// start (growth_mib, target within 20 MB) and the peak (peak_mib).

#include "bench/TemporaryHome.h"
#include "tests/standin/SyncExchangeBytes.h"

#include <QProcess>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int kPosts = 100;
constexpr int kRecordBytes = 1024 * 1024;
constexpr int kSyncIds = 10;
constexpr int kWaitMs = 30000;
constexpr double kMiB = 1024.0 * 1024.0;

// A line of /proc/<pid>/status ("VmRSS:", "VmHWM:") in MiB.
double StatusMiB(qint64 pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

// The port the stand-in serves, from the line it prints for cloud sync; 0
// when it did not start.
int StartStandin(QProcess& standin, const std::string& folder)
{
    standin.start(QStringLiteral(OSTREL_STANDIN_PROGRAM), { QString::fromStdString(folder), "--port", "0" });
    QByteArray out;
    while (standin.waitForReadyRead(kWaitMs)) {
        out += standin.readAllStandardOutput();
        const qsizetype at = out.indexOf("Cloud sync at http://127.0.0.1:");
        if (at >= 0 && out.indexOf("Settings that point", at) >= 0)
            return out.mid(at + 31, out.indexOf('/', at + 31) - at - 31).toInt();
    }
    return 0;
}

// One sync request posted on a connection of its own; true when it was
// answered 200.
bool Post(int port, const QByteArray& body)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write("POST /cgi-bin/sync.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/binary\r\n"
                 "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWaitMs))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 200 ");
}

QByteArray SyncPost(int post)
{
    ostrel::test::SyncHeaderBytes header;
    header.previousSyncTime = post == 0 ? 0 : header.syncTime + post - 1;
    header.syncTime += post;
    const std::string payload(kRecordBytes, static_cast<char>('a' + post % 26));
    const std::uint64_t syncId = 1 + post % kSyncIds;
    const std::string form
        = ostrel::test::Bytes().Chunk(ostrel::test::Bytes().Raw(payload.data(), payload.size())).data;
    return ostrel::test::SyncRequest(header, { { { syncId, form } } });
}

void BM_StandinMemoryUnderSyncPosts(benchmark::State& state)
{
    const TemporaryHome home("standin-memory");
    QProcess standin;
    const int port = StartStandin(standin, home.Path());
    if (port == 0) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const qint64 pid = standin.processId();
    const double start = StatusMiB(pid, "VmRSS:");
    double first = 0;
    for (auto _ : state) {
        for (int post = 0; post < kPosts; ++post) {
            if (!Post(port, SyncPost(post))) {
                state.SkipWithError("a post was not answered 200");
                break;
            }
            if (post == 0)
                first = StatusMiB(pid, "VmRSS:");
        }
    }
    const double end = StatusMiB(pid, "VmRSS:");
    state.counters["start_mib"] = start;
    state.counters["first_mib"] = first;
    state.counters["end_mib"] = end;
    state.counters["growth_mib"] = end - start;
    state.counters["peak_mib"] = StatusMiB(pid, "VmHWM:");
    standin.kill();
    standin.waitForFinished();
}

BENCHMARK(BM_StandinMemoryUnderSyncPosts)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
