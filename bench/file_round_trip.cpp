// Command files against the in-process simulator on TCP loopback and on a
// pseudo-terminal: 100 lines from pick-up to answer file through the
// worker's own steps; from the rename into the watched folder to the answer
// file through the worker's thread, with the product's waits; and how the
// search for the next file scales with the number of files waiting.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/logger.h"
#include "core/program_dir.h"
#include "ecr-sim/simulator.h"
#include "encoding/text_encoding.h"
#include "link/transport.h"
#include "link/transport_factory.h"
#include "manager/command_file.h"
#include "manager/manager.h"
#include "platform/clock.h"
#include "platform/folder_watch.h"
#include "platform/fs.h"
#include "support/hook_transport.h"

namespace {

using namespace danvore;

double ThreadCpuSeconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class TScratch {
 public:
  TScratch() {
    std::random_device random;
    FPath = (std::filesystem::temp_directory_path() / ("danvore_bench_" + std::to_string(random())))
                .string() +
            "/";
    std::filesystem::create_directories(FPath + "in");
  }
  ~TScratch() { std::filesystem::remove_all(FPath); }
  const std::string& Dir() const { return FPath; }

 private:
  std::string FPath;
};

// `count` - 1 sale lines and a payment.
std::string FileOfLines(int count) {
  std::string text;
  for (int i = 0; i < count - 1; ++i)
    text += "SL/Item " + std::to_string(i) + "/1/1/1,00\r\n";
  return text + "CR/1/" + std::to_string(count - 1) + ",00\r\n";
}

// A program folder whose configuration points at the register, and a
// worker bound to its "in" and "answer" folders.
class TBridgeHome {
 public:
  TBridgeHome(TConnMode mode, const std::string& host, int port) {
    SetProgramDir(FScratch.Dir());
    // The process-wide configuration stays bound to the folder it was made
    // for: a fresh one for this run's folder.
    FreeConfig();
    TIniConfig& config = GetConfig();
    config.ConnKind = mode;
    config.Host = host;
    config.Port = port;
    config.AppRunning = true;
    Manager = std::make_unique<TManager>();
    Manager->SetInEncoding(MakeTextEncoding(4));
    Manager->SetOutEncoding(MakeTextEncoding(4));
    Manager->SetLineDelimiter("/");
    Manager->SetReceiptsDir(InDir());
    Manager->SetAnswerDir(FScratch.Dir() + "answer");
  }
  ~TBridgeHome() {
    Manager.reset();
    GetConfig().AppRunning = false;
  }
  TBridgeHome(const TBridgeHome&) = delete;
  TBridgeHome& operator=(const TBridgeHome&) = delete;

  std::string InDir() const { return FScratch.Dir() + "in/"; }

  std::unique_ptr<TManager> Manager;

 private:
  TScratch FScratch;
};

void RunFiles(benchmark::State& state, TConnMode mode, const std::string& host, int port) {
  TBridgeHome home(mode, host, port);
  TManager& manager = *home.Manager;
  manager.MinFileAgeSeconds = 0;
  const std::string dated = DatedAnswerFolder(manager.AnswerDir(), platform::LocalNow());
  platform::ForceDirectories(dated);
  const std::string file = FileOfLines(100);
  std::vector<std::string> lines;
  std::string lastError;
  SetLogTap([&lastError](TLogLevel level, const std::string& text) {
    if (level == llError) lastError = text;
  });
  double cpu = 0;
  for (auto _ : state) {
    const std::string path = home.InDir() + "R001.txt";
    platform::WriteFileAtomic(path, file);
    const double start = ThreadCpuSeconds();
    const std::string found = manager.FindCommandFile(home.InDir(), "*.txt");
    if (found.empty() || !manager.HandleFile(dated, found, lines)) {
      state.SkipWithError(("the file was not answered: " + lastError).c_str());
      break;
    }
    cpu += ThreadCpuSeconds() - start;
  }
  SetLogTap(nullptr);
  state.counters["bridge_cpu_ms_per_file"] =
      benchmark::Counter(cpu * 1e3 / static_cast<double>(state.iterations()));
}

void BM_HundredLineFileTcp(benchmark::State& state) {
  sim::TSimulator simulator;
  const std::uint16_t port = simulator.StartTcp("127.0.0.1", 0);
  RunFiles(state, cmTCPClient, "127.0.0.1", port);
  simulator.Stop();
}
BENCHMARK(BM_HundredLineFileTcp)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A serial exchange ends a few character times after the whole reply.
void BM_HundredLineFilePty(benchmark::State& state) {
  sim::TSimulator simulator;
  const std::string slave = simulator.StartPty("");
  RunFiles(state, cmCOM, slave, 115200);
  simulator.Stop();
}
BENCHMARK(BM_HundredLineFilePty)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// When one file passed the steps of its way through the running worker:
// renamed into the folder, first frame written to the register, done with
// (answered and deleted, as the log says).
class TFileClock {
 public:
  using TClock = std::chrono::steady_clock;

  void Renamed() {
    std::lock_guard<std::mutex> lock(FMutex);
    FRenamed = TClock::now();
    FFramed.reset();
    FDone = false;
  }
  void FrameWritten() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FFramed) FFramed = TClock::now();
  }
  void Logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (text.rfind("Watching the folder", 0) == 0) FWatching = true;
    if (text.rfind("Handle File[", 0) == 0 && text.find("(Ans:") != std::string::npos) FDone = true;
    FChanged.notify_all();
  }
  bool WaitWatching() { return WaitFor(FWatching); }
  bool WaitDone() { return WaitFor(FDone); }
  // Seconds from the rename to now, and to the first frame.
  double SinceRenamed() const { return Seconds(TClock::now()); }
  double ToFirstFrame() const { return FFramed ? Seconds(*FFramed) : 0.0; }

 private:
  bool WaitFor(const bool& flag) {
    std::unique_lock<std::mutex> lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::seconds(60), [&flag] { return flag; });
  }
  double Seconds(TClock::time_point when) const {
    std::lock_guard<std::mutex> lock(FMutex);
    return std::chrono::duration<double>(when - FRenamed).count();
  }

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  TClock::time_point FRenamed;
  std::optional<TClock::time_point> FFramed;
  bool FWatching = false;
  bool FDone = false;
};

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

// Files of `lines` lines renamed one by one into the folder of an idle
// worker whose thread runs with the product's waits (3 s pass, 0.5 s between
// files, the 1 s age rule); the time is from the rename to the answer file.
void RunRenames(benchmark::State& state, bool serial, int lines) {
  sim::TSimulator simulator;
  std::unique_ptr<TBridgeHome> home =
      serial ? std::make_unique<TBridgeHome>(cmCOM, simulator.StartPty(""), 115200)
             : std::make_unique<TBridgeHome>(cmTCPClient, "127.0.0.1",
                                             simulator.StartTcp("127.0.0.1", 0));
  TManager& manager = *home->Manager;
  TFileClock clock;
  manager.Link().SetTransportFactory([&clock](const TConnParams& params) {
    return std::make_unique<test::THookTransport>(
        MakeTransport(params), [&clock](std::uint16_t) { clock.FrameWritten(); });
  });
  SetLogTap([&clock](TLogLevel, const std::string& text) { clock.Logged(text); });
  // The answer file counts when it appears under its own name.
  const std::string dated = DatedAnswerFolder(manager.AnswerDir(), platform::LocalNow());
  platform::ForceDirectories(dated);
  platform::TFolderWatch answers;
  answers.Start(dated, "*.Ans");
  manager.Start();
  const std::string content = FileOfLines(lines);
  int number = 0;
  double toAnswer = 0;
  // One file from the rename to the answer, then the worker idle again: the
  // pause after a file and the search behind it are over.
  const auto renameOne = [&]() {
    const std::string temporary = home->InDir() + "next.tmp";
    platform::WriteFileAtomic(temporary, content);
    const std::string path = home->InDir() + "R" + std::to_string(1000 + number++) + ".txt";
    clock.Renamed();
    std::filesystem::rename(temporary, path);
    const bool answered = answers.Wait(60000);
    toAnswer = clock.SinceRenamed();
    if (!answered || !clock.WaitDone()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(manager.NextFileWaitMs + 300));
    return true;
  };
  std::vector<double> toAnswers;
  std::vector<double> toFirstFrames;
  // The first file opens the link: not counted.
  if (!clock.WaitWatching() || !renameOne()) state.SkipWithError("the worker answered nothing");
  for (auto _ : state) {
    if (!renameOne()) {
      state.SkipWithError("a file was not answered within 60 s");
      break;
    }
    state.SetIterationTime(toAnswer);
    toAnswers.push_back(toAnswer * 1e3);
    toFirstFrames.push_back(clock.ToFirstFrame() * 1e3);
  }
  manager.Terminate();
  manager.WaitFor();
  SetLogTap(nullptr);
  state.counters["median_to_answer_ms"] = Median(toAnswers);
  state.counters["median_to_first_frame_ms"] = Median(toFirstFrames);
  state.SetLabel(std::to_string(lines) + "-line file");
}

void BM_RenameToAnswerTcp(benchmark::State& state) {
  RunRenames(state, false, 2);
}
BENCHMARK(BM_RenameToAnswerTcp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_RenameToAnswerPty(benchmark::State& state) {
  RunRenames(state, true, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RenameToAnswerPty)
    ->Arg(30)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// The worker lists the folder's *.txt files and takes the first complete,
// readable one by name: one listing per search, however many files wait.
void BM_FindFirstCommandFile(benchmark::State& state) {
  TScratch scratch;
  const std::string in = scratch.Dir() + "in";
  for (int i = 0; i < state.range(0); ++i)
    platform::WriteFileAtomic(in + "/f" + std::to_string(i) + ".txt", "QQ\r\n");
  TManager manager;
  manager.MinFileAgeSeconds = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(manager.FindCommandFile(in, "*.txt"));
  state.SetLabel(std::to_string(state.range(0)) + " files waiting");
}
BENCHMARK(BM_FindFirstCommandFile)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
