// What recording costs. A download and an upload of the largest configuration (KV-610QT 2.0, 128
// commands) against the virtual gateway on a thread of this process, with the sessions' pauses
// taken out so only the exchange is timed, each round once with the frame log and once
// without; the cost of one recorded frame through the recording sockets over sockets that do
// nothing; and the memory of a full log.
// Counters: ratio (recording on / off, goal <= 1.02), us_per_frame (goal <= 2), log_mb (goal
// <= 10 for 20,000 frames).

#include "ethernet/PosixNetwork.h"
#include "ethernet/RecordingNetwork.h"
#include "ethernet/TransferSessions.h"

#include "link/FrameLog.h"

#include "model/Prompter.h"
#include "sim/ethernet/GatewaySim.h"
#include "support/GeneratedConfigs.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tk880;

namespace {

using Wall = std::chrono::steady_clock;

// Real time, but no pauses: the status pauses would hide what the recording costs.
class NoPauseClock : public Clock {
public:
    Ms now() const override { return std::chrono::duration_cast<Ms>(Wall::now().time_since_epoch()); }
    bool sleepFor(Ms) override { return true; }
    bool cancelled() const override { return false; }
};

class Quiet : public Prompter {
public:
    void inform(const std::string&, const std::string&, PromptIcon) override {}
    bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return true; }
    bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return true; }
};

class Gateway {
public:
    Gateway()
    {
        sim::SimOptions o;
        o.addresses = {"127.0.0.1"};
        o.port = 0;
        o.monitorPort = 0;
        o.log = false;
        sim_ = std::make_unique<sim::GatewaySim>(o);
        std::string error;
        if (!sim_->setup(error))
            throw std::runtime_error(error);
        thread_ = std::thread([this] { sim_->run([this] { return stop_.load(); }); });
    }
    ~Gateway()
    {
        stop_ = true;
        thread_.join();
    }
    EthernetSettings settings() const
    {
        EthernetSettings s;
        s.gatewayPort = sim_->port();
        s.monitorPort = sim_->monitorPort();
        s.localPort = 0;
        return s;
    }

private:
    std::unique_ptr<sim::GatewaySim> sim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

EthernetTarget target()
{
    EthernetTarget t;
    t.targetAddress = "127.0.0.1";
    t.firmwareText = "2.0";
    return t;
}

void BM_TransferRecordingOnBesideOff(benchmark::State& state)
{
    Gateway gateway;
    const State config = test::ethernetConfig(ModelChoice::Kv610qt, "2.0", test::ConfigSize::Max);
    const ConfigSnapshot snapshot = config.snapshot();
    NoPauseClock clock;
    Quiet quiet;
    double on = 0, off = 0;
    size_t frames = 0;
    link::FrameLog log;
    for (auto _ : state) {
        for (const bool recording : {false, true}) {
            PosixNetwork posix;
            std::shared_ptr<link::SessionLog> session = recording ? log.begin("bench") : nullptr;
            RecordingNetwork net(posix, log, session, gateway.settings().monitorPort);
            const auto start = Wall::now();
            DownloadSession down(net, clock, gateway.settings(), quiet);
            const bool sent = down.download(snapshot, target());
            down.close();
            UploadSession up(net, clock, gateway.settings(), quiet);
            const bool read = up.upload(target()).ok;
            const double ms = std::chrono::duration<double, std::milli>(Wall::now() - start).count();
            if (!sent || !read)
                state.SkipWithError("the transfer failed");
            (recording ? on : off) += ms;
            if (session)
                frames += session->frameCount();
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["off_ms"] = off / n;
    state.counters["on_ms"] = on / n;
    state.counters["ratio"] = on / off;
    state.counters["frames"] = static_cast<double>(frames) / n;
}
BENCHMARK(BM_TransferRecordingOnBesideOff)->Unit(benchmark::kMillisecond)->Iterations(20);

// Sockets that take and give at once, so what is timed is the recording alone.
class NullDatagram : public DatagramSocket {
public:
    bool setBroadcast(bool) override { return true; }
    bool setReceiveTimeout(Clock::Ms) override { return true; }
    BindResult bind(uint16_t) override { return BindResult::Ok; }
    uint16_t localPort() const override { return 10002; }
    bool sendTo(const uint8_t*, size_t, Endpoint) override { return true; }
    bool sendVia(const uint8_t*, size_t, Endpoint, unsigned) override { return true; }
    Received receive(uint8_t* buffer, size_t capacity) override
    {
        const size_t n = std::min<size_t>(capacity, 68);
        std::fill(buffer, buffer + n, uint8_t{0});
        buffer[3] = 3;
        return {IoStatus::Ok, n, {0x7F000001, 18801}};
    }
};

class NullNetwork : public Network {
public:
    std::unique_ptr<DatagramSocket> openDatagram() override { return std::make_unique<NullDatagram>(); }
    std::unique_ptr<StreamSocket> openStream() override { return nullptr; }
    std::vector<NetworkInterface> interfaces() override { return {}; }
    void cancel() override {}
    void interruptReceives() override {}
};

void exchangeFrames(benchmark::State& state, bool recording)
{
    NullNetwork null;
    link::FrameLog log;
    RecordingNetwork net(null, log, recording ? log.begin("bench") : nullptr, 18802);
    const auto socket = net.openDatagram();
    const uint8_t request[8] = {0, 0, 0, 3, 0, 0, 0, 0};
    uint8_t answer[68];
    for (auto _ : state) {
        socket->sendTo(request, sizeof request, {0x7F000001, 18801});
        benchmark::DoNotOptimize(socket->receive(answer, sizeof answer));
    }
    // Two frames an iteration: per frame is half of it.
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_TwoFramesBare(benchmark::State& state)
{
    exchangeFrames(state, false);
}
BENCHMARK(BM_TwoFramesBare);

void BM_TwoFramesRecorded(benchmark::State& state)
{
    exchangeFrames(state, true);
}
BENCHMARK(BM_TwoFramesRecorded);

// 20,000 frames as sessions give them: mostly short requests and answers, some images.
void BM_FullLogMemory(benchmark::State& state)
{
    double mb = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        {
            link::FrameLog log;
            auto s = log.begin("memory");
            for (size_t i = 0; i < link::FrameLog::kDefaultMaxFrames; ++i) {
                link::FrameEntry e;
                e.us = static_cast<int64_t>(i);
                e.bytes.assign(i % 100 == 0 ? 1844 : i % 2 ? 68 : 16, uint8_t{1});
                log.record(*s, std::move(e), false, i % 2 ? 1000 : -1);
            }
            mb = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
            benchmark::DoNotOptimize(s->frameCount());
        }
    }
    state.counters["log_mb"] = mb;
}
BENCHMARK(BM_FullLogMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
