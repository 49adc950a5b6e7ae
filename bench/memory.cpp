// The translation memory: a lookup of an input among 20,000 pairs (what every
// change of the input costs) beside a plain hash-map lookup of the same
// texts, and reading and writing the full file.

#include "bench/bench_support.h"
#include "bench/memory_pairs.h"
#include "storage/memory_file.h"
#include "storage/translation_memory.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <unordered_map>

namespace {

using namespace liaison;

struct Inputs {
    std::vector<MemoryPair> pairs = bench::fullMemoryPairs();
    // Every remembered sentence and as many misses, in an order that has
    // nothing to do with the order the pairs were stored in (a map built in
    // order and read in order is read from the cache).
    std::vector<GbkText> typed;
    Inputs()
    {
        for (const MemoryPair& pair : pairs) {
            typed.push_back(utf8ToGbk(pair.chinese));
            typed.push_back(utf8ToGbk(pair.chinese + "吗"));
        }
        std::shuffle(typed.begin(), typed.end(), std::mt19937(42));
    }
};

const Inputs& inputs()
{
    static const Inputs shared;
    return shared;
}

// The floor: the texts as they are, no folding, no use marks; a hit gives
// its English, as a lookup must.
void BM_HashMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> map;
    for (const MemoryPair& pair : inputs().pairs)
        map.emplace(utf8ToGbk(pair.chinese).bytes(), utf8ToGbk(pair.english).bytes());
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto hit = map.find(inputs().typed[i].bytes());
        std::optional<std::string> english;
        if (hit != map.end())
            english = hit->second;
        found += english.has_value();
        benchmark::DoNotOptimize(english);
        i = (i + 1) % inputs().typed.size();
    }
    state.counters["hit_rate"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_HashMapLookup);

void BM_MemoryLookup(benchmark::State& state)
{
    TranslationMemory memory;
    memory.load(inputs().pairs);
    std::size_t i = 0, found = 0;
    std::int64_t now = 1800000000;
    for (auto _ : state) {
        const std::optional<GbkText> english = memory.lookup(inputs().typed[i], ++now);
        found += english.has_value();
        benchmark::DoNotOptimize(english);
        i = (i + 1) % inputs().typed.size();
    }
    state.counters["hit_rate"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_MemoryLookup);

// Formatting and writing the whole file, as a save does on its job.
void BM_MemoryFileSave(benchmark::State& state)
{
    bench::ScratchDirectory scratch("liaison-bench-memory");
    TranslationMemory memory;
    memory.load(inputs().pairs);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ByteBuffer data = formatMemoryFile(memory.pairs());
        bytes = data.size();
        if (!saveMemoryFile(kMemoryFileName, data))
            state.SkipWithError("could not write");
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_MemoryFileSave)->Unit(benchmark::kMillisecond);

// Reading the full file and building the memory, as start-up does on a job.
void BM_MemoryFileLoad(benchmark::State& state)
{
    bench::ScratchDirectory scratch("liaison-bench-memory");
    saveMemoryFile(kMemoryFileName, formatMemoryFile(inputs().pairs));
    for (auto _ : state) {
        MemoryFileLoad file = loadMemoryFile(kMemoryFileName, 0);
        TranslationMemory memory;
        memory.load(std::move(file.pairs));
        if (memory.size() != kMemoryCapacity)
            state.SkipWithError("pairs missing");
    }
}
BENCHMARK(BM_MemoryFileLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
