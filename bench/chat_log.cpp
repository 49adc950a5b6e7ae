// Loading and saving a 10 MiB day log, beside reading and writing the same
// bytes with plain streams, in the same run.

#include "storage/chat_log.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using namespace liaison;

// The log is built by repeating one whole entry until it reaches at least this size, 10,485,760
// bytes, so it can run past it by less than one entry.
constexpr std::size_t kLogBytes = 10u * 1024u * 1024u;

class FixedClock final : public Clock {
public:
    // Every load and save in the run goes to the file of this one day, the file Setup writes;
    // nativeFile below must name that same file for the plain-stream read to measure the same
    // bytes.
    LocalMoment now() const override { return {2019, 3, 7, 14, 5, 9}; }
};

// A scratch program directory holding today's file of about 10 MiB.
struct Setup {
    bench::ScratchDirectory directory{"chat-log-bench"};
    FixedClock clock;
    GbkText log;
    std::string nativeFile;

    Setup()
    {
        const GbkText entry = "客： 2019年3月7日14时5分9秒\r\nWhere is my order? 我的订单在哪里？\r\n\r\n"_gbk;
        std::string bytes;
        while (bytes.size() < kLogBytes)
            bytes += entry.bytes();
        log = GbkText(std::move(bytes));
        // Written once here so that the load benchmarks and BM_PlainStreamRead find today's file
        // before their first iteration.
        saveTodayLog(log, clock);
        nativeFile = "聊天记录/2019年3月7日.txt";
    }
};

Setup& setup()
{
    // Built on the first benchmark's call and kept for the whole run, so all five benchmarks share
    // one directory, log and file.
    static Setup instance;
    return instance;
}

void BM_PlainStreamRead(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        // Opened at the end so that tellg gives the file's size, which sizes the buffer before the
        // seek back and the single read.
        std::ifstream in(s.nativeFile, std::ios::binary | std::ios::ate);
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes);
    }
    // Each iteration counts as the log's size, so throughput reads the same way across the four
    // benchmarks that report bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.log.size()));
}

void BM_PlainStreamWrite(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        // Truncated on each open, so the file holds one log's bytes however many iterations run.
        std::ofstream out("plain.txt", std::ios::binary | std::ios::trunc);
        out.write(s.log.bytes().data(), static_cast<std::streamsize>(s.log.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.log.size()));
}

void BM_LoadTodayLog(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadTodayLog(s.clock));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.log.size()));
}

// Atomic: temporary file, flushed, renamed over today's file.
void BM_SaveTodayLog(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state)
        saveTodayLog(s.log, s.clock);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.log.size()));
}

void BM_LoadAndSaveTodayLog(benchmark::State& state)
{
    Setup& s = setup();
    // Each save writes back what the load just read, so the file stays the same; no bytes are
    // reported here, only time.
    for (auto _ : state)
        saveTodayLog(loadTodayLog(s.clock), s.clock);
}

BENCHMARK(BM_PlainStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTodayLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTodayLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndSaveTodayLog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
