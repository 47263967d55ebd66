// The register link: latency of one request/reply exchange against the
// in-process simulator on TCP loopback and on a pseudo-terminal, and on a
// pseudo-terminal whose register side sends at the pace of a serial line;
// the bridge thread's processor time per exchange, and the processor time
// of a serial read that waits on a silent line (it should block, not spin).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/config.h"
#include "ecr-sim/simulator.h"
#include "link/ecr_command.h"
#include "link/hecr_link.h"
#include "link/protocol.h"
#include "link/serial_transport.h"

namespace {

using namespace danvore;

constexpr std::int32_t kStatusId = 20000;

// Processor time of the calling thread only: the simulator's own thread in
// the same process is not counted.
double ThreadCpuSeconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void RunExchanges(benchmark::State& state, const TConnParams& params) {
  GetConfig().AppRunning = true;
  THecrLink link;
  link.ConnParams = params;
  TBytes buffer;
  const double cpuStart = ThreadCpuSeconds();
  for (auto _ : state) {
    buffer.clear();
    const TResult result = link.SendBuffer(kStatusId, buffer, 1, 0, 2000, 0, "123456");
    if (result.Code != rcSuccess) {
      state.SkipWithError(("exchange failed: " + result.Msg).c_str());
      break;
    }
  }
  const double cpu = ThreadCpuSeconds() - cpuStart;
  state.counters["bridge_cpu_us_per_exchange"] =
      benchmark::Counter(cpu * 1e6 / static_cast<double>(state.iterations()));
  link.Close();
}

void BM_ExchangeTcpLoopback(benchmark::State& state) {
  sim::TSimulator simulator;
  const std::uint16_t port = simulator.StartTcp("127.0.0.1", 0);
  RunExchanges(state, TConnParams{cmTCPClient, "127.0.0.1", port});
  simulator.Stop();
}
BENCHMARK(BM_ExchangeTcpLoopback)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A serial read ends a few character times (at least 1 ms) after a whole
// reply; a pseudo-terminal moves the bytes at once.
void BM_ExchangePty(benchmark::State& state) {
  sim::TSimulator simulator;
  const std::string slave = simulator.StartPty("");
  RunExchanges(state, TConnParams{cmCOM, slave, 115200});
  simulator.Stop();
}
BENCHMARK(BM_ExchangePty)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The register's side of a serial line at `baud`: each request takes its
// wire time to arrive, and the status reply leaves one character time (10
// bits) per byte, as a UART sends it.
class TPacedRegister {
 public:
  explicit TPacedRegister(int baud)
      : FCharacter(std::chrono::nanoseconds(10 * 1000000000LL / baud)) {
    char name[256] = {};
    if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) return;
    FSlavePath = name;
    FThread = std::thread([this] { Serve(); });
  }
  ~TPacedRegister() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FMaster >= 0) ::close(FMaster);
    if (FSlave >= 0) ::close(FSlave);
  }
  TPacedRegister(const TPacedRegister&) = delete;
  TPacedRegister& operator=(const TPacedRegister&) = delete;

  const std::string& SlavePath() const { return FSlavePath; }
  // Wire time of one exchange: the request and the reply.
  double WireSeconds() const {
    return std::chrono::duration<double>(FCharacter * (kRequestSize + ReplyFor(0).size())).count();
  }

 private:
  static constexpr std::size_t kRequestSize = 16;  // a status request has no payload

  static TBytes ReplyFor(std::uint32_t packNum) {
    TEcrCommands commands;
    BuildCommandTable(commands);
    TProtocol protocol(&commands);
    protocol.hCmd.Command = 0xE000;
    protocol.PackNum = packNum;
    protocol.EcrID = "1";
    TBytes frame;
    protocol.PackBuffer(TBytes{0, 0}, 2, frame);
    return frame;
  }
  void Serve() {
    TBytes request;
    while (!FStop) {
      struct pollfd waiter {
        FMaster, POLLIN, 0
      };
      if (::poll(&waiter, 1, 50) <= 0) continue;
      std::uint8_t chunk[256];
      const ssize_t got = ::read(FMaster, chunk, sizeof chunk);
      if (got <= 0) return;
      request.insert(request.end(), chunk, chunk + got);
      if (request.size() < kRequestSize) continue;
      const std::uint32_t packNum = (std::uint32_t{request[4]} << 24) |
                                    (std::uint32_t{request[5]} << 16) |
                                    (std::uint32_t{request[6]} << 8) | request[7];
      request.clear();
      // The request's last byte arrives its wire time after the first.
      auto due = std::chrono::steady_clock::now() + FCharacter * kRequestSize;
      for (const std::uint8_t byte : ReplyFor(packNum)) {
        due += FCharacter;
        std::this_thread::sleep_until(due);
        if (::write(FMaster, &byte, 1) != 1) return;
      }
    }
  }

  std::chrono::nanoseconds FCharacter;
  int FMaster = -1;
  int FSlave = -1;
  std::string FSlavePath;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

void BM_ExchangePacedPty(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  TPacedRegister paced(baud);
  RunExchanges(state, TConnParams{cmCOM, paced.SlavePath(), baud});
  state.counters["wire_ms"] = paced.WireSeconds() * 1e3;
  state.SetLabel(std::to_string(baud) + " baud");
}
BENCHMARK(BM_ExchangePacedPty)
    ->Arg(9600)
    ->Arg(115200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_SilentSerialRead(benchmark::State& state) {
  GetConfig().AppRunning = true;
  sim::TSimulator simulator;
  const std::string slave = simulator.StartPty("");
  TSerialTransport transport({cmCOM, slave, 9600});
  transport.Open();
  const double cpuStart = ThreadCpuSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(transport.ReadAvailable());
  }
  const double cpu = ThreadCpuSeconds() - cpuStart;
  state.counters["cpu_us_per_wait"] =
      benchmark::Counter(cpu * 1e6 / static_cast<double>(state.iterations()));
  transport.Close();
  simulator.Stop();
}
BENCHMARK(BM_SilentSerialRead)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
