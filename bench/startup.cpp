// Start-up to the window shown. First as the user sees it: the program
// started as a process until its window is mapped on the X display, beside
// a minimal Qt window program started the same way. Then the window-created
// sequence alone, in-process, beside a bare window shown the same way. And
// the CPU the program spends while it sits idle.

#include "app/platform/session_bus.h"
#include "app/program.h"
#include "app/skin/skin_loader.h"
#include "app/window/main_window.h"
#include "bench/map_notices.h"
#include "bench/memory_pairs.h"
#include "storage/memory_file.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A scratch program directory, shared by every iteration: after the first
// start the skin engine file is already there, as on any start but the first.
struct ScratchDirectory {
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "liaison-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
    std::string path;
};

// Whether a session bus was announced when the benchmark started.
bool g_sessionBus = true;

// The environment a baseline is started with. Without a session bus the
// program starts none of its own, but a plain Qt program does: libdbus runs
// dbus-launch at every start (about 10 ms of CPU, and a bus left running
// after the first). The baselines are told the bus is disabled instead, so
// they pay for no more than the program does.
std::vector<char*> baselineEnvironment()
{
    static std::string disabled = "DBUS_SESSION_BUS_ADDRESS=disabled:";
    std::vector<char*> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.push_back(*variable);
    if (!g_sessionBus)
        variables.push_back(disabled.data());
    variables.push_back(nullptr);
    return variables;
}

class SilentMessages : public liaison::MessageSink {
public:
    void showMessage(const liaison::GbkText&) override {}
};

// Starts the program and waits until it maps a top-level window on the
// display, then kills it (no shutdown sequence: only the start is timed).
class MapWatcher {
public:
    using Clock = std::chrono::steady_clock;

    struct Times {
        Clock::duration toMap{};  // the spawn to the map notice: the start
        Clock::duration reaped{}; // the kill to the process gone
    };

    bool ok() const { return m_notices.ok(); }

    // Nothing when the program ended or the connection broke first.
    std::optional<Times> startAndWaitForMap(const std::string& program, char** environment)
    {
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        const auto spawned = Clock::now();
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environment) != 0)
            return std::nullopt;
        const bool mapped = m_notices.waitForAnyMap();
        const auto map = Clock::now();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (!mapped)
            return std::nullopt;
        return Times{map - spawned, Clock::now() - map};
    }

private:
    liaison::bench::MapNotices m_notices;
};

// A copy of the program and its modules in the scratch directory: the
// program works beside itself.
std::string copyProgram()
{
    const auto here = std::filesystem::current_path();
    const auto options = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(LIAISON_SOUND_MODULE, here / "liaison-sound.so", options);
    std::filesystem::copy_file(LIAISON_PHONE_MODULE, here / "liaison-phone.so", options);
    std::filesystem::copy_file(LIAISON_EXECUTABLE, here / "liaison", options);
    return (here / "liaison").string();
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runProcessStart(benchmark::State& state, const std::string& program, bool baseline = false)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display");
        return;
    }
    MapWatcher watcher;
    if (!watcher.ok()) {
        state.SkipWithError("no X connection");
        return;
    }
    // The time is the spawn to the map notice. The kill and the reap after
    // it are not the start, and a process holding an inotify instance (the
    // program holds one once it watches its files) is gone only after the
    // kernel's next grace period (about 12 ms here): counted on its own.
    // The started processes' own CPU (user and system, all their threads,
    // their exit included): steadier than wall time on a busy machine.
    std::vector<char*> environment = baseline ? baselineEnvironment() : std::vector<char*>();
    const double before = childrenCpuSeconds();
    std::chrono::duration<double> reaped{};
    for (auto _ : state) {
        const auto times = watcher.startAndWaitForMap(program, baseline ? environment.data() : environ);
        if (!times) {
            state.SkipWithError("no window was mapped");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(times->toMap).count());
        reaped += times->reaped;
    }
    if (state.iterations() > 0) {
        state.counters["child_cpu_ms"] = 1000.0 * (childrenCpuSeconds() - before) / double(state.iterations());
        state.counters["reap_ms"] = 1000.0 * reaped.count() / double(state.iterations());
    }
}

void BM_ProcessMinimalQtWindow(benchmark::State& state)
{
    runProcessStart(state, LIAISON_MINIMAL_WINDOW, true);
}
BENCHMARK(BM_ProcessMinimalQtWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

void BM_ProcessMinimalTextWindow(benchmark::State& state)
{
    runProcessStart(state, LIAISON_MINIMAL_TEXT_WINDOW, true);
}
BENCHMARK(BM_ProcessMinimalTextWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

void BM_ProcessLiaison(benchmark::State& state)
{
    const std::string copy = copyProgram();
    runProcessStart(state, copy);
}
BENCHMARK(BM_ProcessLiaison)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

// The same with a translation memory full to its cap (20,000 pairs, about
// 2.8 MB) in the working folder; it is read on a job, not before the window.
void BM_ProcessLiaisonFullMemory(benchmark::State& state)
{
    const std::string copy = copyProgram();
    liaison::saveMemoryFile(liaison::kMemoryFileName, liaison::formatMemoryFile(liaison::bench::fullMemoryPairs()));
    runProcessStart(state, copy);
    std::filesystem::remove(liaison::kMemoryFileName);
}
BENCHMARK(BM_ProcessLiaisonFullMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

void BM_MinimalQtWindow(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.resize(959, 605);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("window not exposed");
    }
}
BENCHMARK(BM_MinimalQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProgramStart(benchmark::State& state)
{
    SilentMessages messages;
    for (auto _ : state) {
        liaison::ProgramHooks hooks;
        hooks.messages = &messages;
        hooks.hotKey = false; // one grab of F2 per process; the grab itself is one round trip
        liaison::Program program(hooks);
        if (!program.start() || !QTest::qWaitForWindowExposed(&program.window()))
            state.SkipWithError("program did not start");
    }
}
BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// The skin alone (its engine restyles the whole application), to show how
// much of the start-up above is the skin's.
void BM_SkinAttachOnly(benchmark::State& state)
{
    QString error;
    for (auto _ : state) {
        if (!liaison::attachSkin(13, &error))
            state.SkipWithError("skin engine not loaded");
    }
}
BENCHMARK(BM_SkinAttachOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One second of the event loop with the window shown and nothing happening.
void BM_IdleSecond(benchmark::State& state)
{
    SilentMessages messages;
    liaison::ProgramHooks hooks;
    hooks.messages = &messages;
    hooks.hotKey = false;
    liaison::Program program(hooks);
    if (!program.start() || !QTest::qWaitForWindowExposed(&program.window()))
        state.SkipWithError("program did not start");
    QTest::qWait(200);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QTest::qWait(1000);
        cpu += processCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_s"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_IdleSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As the program does: with no session bus, this process starts none.
    g_sessionBus = liaison::keepSessionBusFromStartingOne();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    ScratchDirectory scratch;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
