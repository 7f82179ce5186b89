// appLogin (ECDH P-521 on both sides, XTEA proof) and one sealed exchange beyond the channel,
// each against the client-side peer on a thread of its own, over the simulated machine's
// channel socket.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/remote/remote_token_session.h"
#include "peer_server.h"

namespace tv {
namespace {

constexpr uint32_t kSession = 1;

class PeerFixture {
  public:
    PeerFixture() {
        char dir[] = "/tmp/tvb.XXXXXX";
        machine_ = ::mkdtemp(dir);
        ::setenv("TV_MACHINE", machine_.c_str(), 1);
        ::setenv("TV_SESSION", std::to_string(kSession).c_str(), 1);
        Write("settings/AppLoginKey", "000102030405060708090a0b0c0d0e0f");
        Write("machine/windows_version", "10.0");
        server_ = std::make_unique<peer::PeerServer>(kSession, peer::PeerFault::None);
        server_->listen();
        thread_ = std::thread([this] { server_->run(); });
    }
    ~PeerFixture() {
        server_->stop();
        thread_.join();
        server_.reset();
        std::filesystem::remove_all(machine_);
    }

  private:
    void Write(const std::string& name, const std::string& value) {
        std::filesystem::create_directories(
            std::filesystem::path(machine_ + "/" + name).parent_path());
        std::ofstream(machine_ + "/" + name) << value;
    }

    std::string machine_;
    std::unique_ptr<peer::PeerServer> server_;
    std::thread thread_;
};

PeerFixture& Peer() {
    static PeerFixture fixture;
    return fixture;
}

void AppLogin(benchmark::State& state) {
    Peer();
    RemoteTokenSession session(ExchangeMutexOwner::Channel);
    for (auto _ : state) {
        if (session.appLogin() != 1) {
            state.SkipWithError("appLogin failed");
            break;
        }
    }
}
BENCHMARK(AppLogin)->Unit(benchmark::kMillisecond);

void CountExchange(benchmark::State& state) {
    Peer();
    RemoteTokenSession session(ExchangeMutexOwner::Channel);
    if (session.appLogin() != 1) {
        state.SkipWithError("appLogin failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.getTokenCount(0));
    }
}
BENCHMARK(CountExchange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tv
