// Round-trip cost of one Read through TOskConnect against a real oskrad, beside a raw
// loopback ping-pong of the same frame sizes: the difference is what framing, session
// handling and the M engine add to the network's own latency. Never gating.
#include "connection/Oskconnect.h"
#include "server/net/Socket.h"
#include "tests/support/OskradProcess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

using namespace oskra::connection;

using namespace oskra::server;

namespace {

// Times single request and reply rounds over loopback, against a server process and against a
// plain echo thread. The first call here starts the process, and the later ones share it; a failed
// start is remembered, so each call then throws. The client benchmarks open their own connection
// before the timed loop, so connecting is not measured. The raw benchmark needs no server process
// and plays both ends itself.
oskra::testing::OskradProcess& server()
{
    static oskra::testing::OskradProcess s;
    static bool started = s.start();
    if (!started)
        throw std::runtime_error("oskrad did not start");
    return s;
}

void BM_ReadThroughTOskConnect(benchmark::State& state)
{
    TOskConnect c;
    c.SetHost("127.0.0.1");
    c.SetServerPort(server().port());
    c.SetActive(true);
    // Stored once, untimed; the argument is the length of the value that each Read brings back.
    c.Write("^Bench", std::string(static_cast<std::size_t>(state.range(0)), 'x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Read("^Bench"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Real time is used because the client mostly sleeps while the server works, which its own CPU
// time would not show.
BENCHMARK(BM_ReadThroughTOskConnect)->Arg(8)->Arg(1000)->Arg(30000)->UseRealTime();

void BM_ReadOfAConstant(benchmark::State& state)
{
    TOskConnect c;
    c.SetHost("127.0.0.1");
    c.SetServerPort(server().port());
    c.SetActive(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Read("1"));
}
BENCHMARK(BM_ReadOfAConstant)->UseRealTime();

// A loopback echo of one request-sized block and one reply-sized block per round.
void BM_RawLoopbackPingPong(benchmark::State& state)
{
    // The reply is 14 bytes longer than the value, so an argument of 8 gives 22 bytes.
    const std::size_t replySize = static_cast<std::size_t>(state.range(0)) + 14;
    // Port 0 lets the system choose a free port, which localPort then reads back for the client.
    Fd listener = listenTcp("127.0.0.1", 0);
    const std::uint16_t port = localPort(listener.get());
    std::atomic<bool> done{false};
    std::thread echo([&] {
        Fd peer = acceptConnection(listener.get());
        std::string reply(replySize, 'y');
        char buf[65536];
        while (!done) {
            // The wait is bounded so that the thread looks at done again even when nothing
            // arrives.
            if (!waitReadable(peer.get(), 100))
                continue;
            if (receiveSome(peer.get(), buf, sizeof buf) <= 0)
                break;
            sendAll(peer.get(), reply);
        }
    });
    Fd client(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(client.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // TCP_NODELAY turns off Nagle's algorithm, so small requests are not held back to be merged.
    int one = 1;
    ::setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The explicit length keeps the embedded zero bytes, and the split literal stops \0 followed
    // by 6 from being read as one octal escape.
    const std::string request = std::string("r\0"
                                            "6\0"
                                            "^Bench",
                                            10);
    std::string buf(65536, '\0');
    for (auto _ : state) {
        sendAll(client.get(), request);
        std::size_t got = 0;
        // TCP keeps no message boundaries, so a reply of 30014 bytes may come in several pieces
        // that have to be added up.
        while (got < replySize) {
            long n = receiveSome(client.get(), buf.data(), buf.size());
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
    }
    // The flag and the closed socket both end the echo thread. It must be joined before returning,
    // because it uses listener, done and replySize by reference.
    done = true;
    client.reset();
    echo.join();
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawLoopbackPingPong)->Arg(8)->Arg(1000)->Arg(30000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
