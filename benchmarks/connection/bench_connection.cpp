// bench_connection: what TOskConnect costs over a bare socket, against one loopback
// peer thread that answers both. Round trip: a small Read beside a raw ping-pong of the
// same request and reply bytes. Throughput: an Execute whose reply streams in full
// 32768-byte "<GO ON>" frames through OnGroupRead, beside a raw receive of the same
// bytes. The ratios to the baselines are the figures that matter; nothing here gates.
#include "connection/Oskconnect.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace oskra::connection;

using namespace std::string_literals;

namespace {

// Also the number of OnGroupRead calls that BM_ExecuteStreamed expects for each Execute.
constexpr int StreamFrames = 64; // frames per streamed reply (2 MiB)
constexpr int FrameSize = 32768; // header, NUL and payload together
const std::string ReadExpression = "$g(^BENCH(1))";

std::string fullChunk()
{
    // "<GO ON>:" + 5 digits + NUL = 14 bytes of header; the payload fills the rest.
    const int payload = FrameSize - 14;
    // The s suffix keeps the NUL: as a plain literal, "\0" would append nothing. Here payload is
    // 32768 - 14 = 32754, which has the five digits the header size counts on.
    std::string frame = "<GO ON>:" + std::to_string(payload) + "\0"s;
    frame += std::string(static_cast<std::size_t>(payload), 'v');
    return frame;
}

// The 12 is the length of "value-of-one", and the literal needs its s suffix to reach past the
// first NUL. The whole reply is 28 bytes, the count BM_RawPingPong waits for.
const std::string SmallReply = "<GO ON>:12\0value-of-one<OK>\0"s;

std::string streamedReply()
{
    std::string reply;
    const std::string frame = fullChunk();
    for (int i = 0; i < StreamFrames; ++i)
        reply += frame;
    // The end mark follows the last frame, so the reply is 64 * 32768 + 5 = 2097157 bytes.
    reply += "<OK>\0"s;
    return reply;
}

// Builds the framing that serve() parses. For 'r' and the 13 characters of ReadExpression it gives
// "r", NUL, "13", NUL and the text, 18 bytes in all.
std::string request(char kind, const std::string& text)
{
    return std::string(1, kind) + "\0"s + std::to_string(text.size()) + "\0"s + text;
}

// The peer: accepts connections, greets each with the listener's direct accept reply,
// then answers "r" requests with SmallReply and "x" requests with the streamed reply.
class LoopbackPeer
{
public:
    // The stream is built before any thread starts, and the session threads then only read it, so
    // it needs no lock.
    LoopbackPeer() : m_stream(streamedReply())
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 8);
        // The address was bound with port 0, which lets the system pick a free port; getsockname
        // tells which one it chose.
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackPeer()
    {
        // The flag is set before the shutdown, which wakes an accept4 that is still blocking, so
        // the accept loop ends either way.
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // The acceptor is joined first because it appends to m_sessions; after that the vector no
        // longer changes and can be walked. A session ends when its client closes the connection,
        // so clients have to be gone before the peer is destroyed.
        m_acceptor.join();
        for (std::thread& t : m_sessions)
            t.join();
    }
    int port() const { return m_port; }
    const std::string& stream() const { return m_stream; }

private:
    void acceptLoop()
    {
        while (!m_stopping) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            // Small replies go out at once instead of being held back to be merged with later
            // data, which would distort the round-trip times.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_sessions.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Loops because send may accept only part of a large reply. MSG_NOSIGNAL makes a closed
    // connection a failed call rather than a SIGPIPE that ends the program.
    static bool sendAll(int fd, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    void serve(int fd)
    {
        sendAll(fd, "<OK>:tok\0"s);
        // Bytes received but not yet answered. A request may arrive in pieces, or several may
        // arrive together, so parsing works on this string and not on a single recv.
        std::string pending;
        char buffer[4096];
        for (;;) {
            // A request: kind, NUL, length, NUL, that many bytes.
            const std::size_t nul1 = pending.find('\0');
            // Stays npos until both NULs have arrived, in which case the loop goes on to receive
            // more.
            const std::size_t nul2 =
                nul1 == std::string::npos ? nul1 : pending.find('\0', nul1 + 1);
            if (nul2 != std::string::npos) {
                // For the 18-byte Read request nul1 is 1, nul2 is 4 and length is 13, so the
                // request is complete once pending holds 4 + 1 + 13 bytes.
                const std::size_t length = std::stoul(pending.substr(nul1 + 1, nul2 - nul1 - 1));
                if (pending.size() >= nul2 + 1 + length) {
                    const char kind = pending[0];
                    pending.erase(0, nul2 + 1 + length);
                    if (!sendAll(fd, kind == 'x' ? m_stream : SmallReply))
                        break;
                    // Looks for another complete request in pending before blocking in recv.
                    continue;
                }
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }

    std::string m_stream;
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the destructor sets it while the acceptor thread reads it.
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_sessions;
};

// One peer serves all the benchmarks. It is started by the first call, which comes before the
// timed loops, and destroyed at program exit, after the benchmarks' local clients have closed.
LoopbackPeer& peer()
{
    static LoopbackPeer instance;
    return instance;
}

// A bare client socket to the peer, with its greeting already read.
class RawClient
{
public:
    RawClient()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(peer().port()));
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("connect failed");
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Takes the 8 characters and the NUL of the greeting; left unread, they would be counted
        // as the start of the first reply.
        receive(std::strlen("<OK>:tok") + 1);
    }
    ~RawClient() { ::close(m_fd); }

    void send(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Receives exactly count bytes into a reused buffer.
    void receive(std::size_t count)
    {
        m_buffer.resize(FrameSize);
        while (count > 0) {
            // The limit of count keeps the call from taking bytes beyond the reply. Each recv
            // overwrites the buffer, since only the number of bytes matters.
            const ssize_t n = ::recv(m_fd, m_buffer.data(), std::min(count, m_buffer.size()), 0);
            if (n <= 0)
                throw std::runtime_error("peer closed");
            count -= static_cast<std::size_t>(n);
        }
    }

private:
    int m_fd = -1;
    std::vector<char> m_buffer;
};

void activate(TOskConnect& connect)
{
    connect.SetHost("127.0.0.1");
    connect.SetServerPort(peer().port());
    connect.SetActive(true);
    // Stops here rather than timing calls on a connection that is not active.
    if (!connect.GetActive())
        throw std::runtime_error("activation failed");
}

void BM_RawPingPong(benchmark::State& state)
{
    RawClient client;
    const std::string req = request('r', ReadExpression);
    for (auto _ : state) {
        client.send(req);
        client.receive(SmallReply.size());
    }
}
// Wall time is used because much of a round trip is spent waiting for the peer thread, which this
// thread's CPU time would leave out.
BENCHMARK(BM_RawPingPong)->UseRealTime();

void BM_Read(benchmark::State& state)
{
    TOskConnect connect;
    activate(connect);
    for (auto _ : state) {
        std::string value = connect.Read(ReadExpression);
        benchmark::DoNotOptimize(value);
    }
    // Checked with one extra Read after the loop, so the comparison is not part of the timing.
    if (connect.Read(ReadExpression) != "value-of-one")
        state.SkipWithError("wrong reply");
}
BENCHMARK(BM_Read)->UseRealTime();

void BM_RawBulk(benchmark::State& state)
{
    RawClient client;
    const std::string req = request('x', "d stream");
    const std::size_t size = peer().stream().size();
    for (auto _ : state) {
        client.send(req);
        client.receive(size);
    }
    // Makes the library report bytes_per_second, the counter RatioReporter looks up.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_RawBulk)->UseRealTime();

void BM_ExecuteStreamed(benchmark::State& state)
{
    TOskConnect connect;
    activate(connect);
    // Both totals run over all iterations, not one.
    std::size_t received = 0;
    int chunks = 0;
    connect.OnGroupRead = [&](TOskConnect*, const std::string& value, bool&) {
        received += value.size();
        ++chunks;
    };
    for (auto _ : state)
        connect.Execute("d stream");
    // Ten iterations, for example, must give 640 chunks.
    if (chunks != static_cast<int>(state.iterations()) * StreamFrames)
        state.SkipWithError("chunks lost");
    const std::size_t size = peer().stream().size();
    // Counts the bytes on the wire, headers included, as BM_RawBulk does, so that the two rates
    // compare; the payload alone goes into the counter below.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.counters["payload_MiB"] = benchmark::Counter(static_cast<double>(received) / 1048576.0);
}
BENCHMARK(BM_ExecuteStreamed)->UseRealTime();

// The console report plus, at the end, each measurement beside its baseline (the
// median when repetitions are asked for, else the single run).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions, the single runs and the other aggregates are passed over and the
            // median is kept.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median)
                continue;
            // The function name carries no suffix such as "/real_time", so Finalize can look up
            // the plain names.
            Figure& figure = m_figures[run.run_name.function_name];
            figure.time = run.GetAdjustedRealTime();
            const auto rate = run.counters.find("bytes_per_second");
            figure.rate = rate == run.counters.end() ? 0.0 : static_cast<double>(rate->second);
        }
        // The base class still prints every run, including those not kept above.
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto read = m_figures.find("BM_Read");
        const auto ping = m_figures.find("BM_RawPingPong");
        // A filter on the command line can leave out either benchmark, and then no ratio is
        // printed. Times are in nanoseconds: 30000 against 20000 prints 30.0 us, 20.0 us and ratio
        // 1.50.
        if (read != m_figures.end() && ping != m_figures.end() && ping->second.time > 0) {
            std::printf("Read round trip: %.1f us, raw ping-pong %.1f us, ratio %.2f "
                        "(aim: at most 1.5)\n",
                        read->second.time / 1000.0, ping->second.time / 1000.0,
                        read->second.time / ping->second.time);
        }
        const auto streamed = m_figures.find("BM_ExecuteStreamed");
        const auto bulk = m_figures.find("BM_RawBulk");
        // Here a higher ratio is better, as rates are compared and not times. The rate is 0 when a
        // run had no bytes_per_second, and the check avoids dividing by it.
        if (streamed != m_figures.end() && bulk != m_figures.end() && bulk->second.rate > 0) {
            std::printf("Streamed Execute: %.0f MiB/s, raw bulk %.0f MiB/s, ratio %.2f "
                        "(aim: at least 0.5)\n",
                        streamed->second.rate / 1048576.0, bulk->second.rate / 1048576.0,
                        streamed->second.rate / bulk->second.rate);
        }
    }

private:
    struct Figure
    {
        double time = 0;
        double rate = 0;
    };
    std::map<std::string, Figure> m_figures;
};

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags out of argv, so whatever remains is unknown and ends the
    // program before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
