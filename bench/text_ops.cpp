// splitText and replaceText against the plain std::string_view::find loops
// they would be without the two-byte rule.

#include "bench/bench_support.h"
#include "text/gbk_text.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using liaison::GbkText;

// Chat-log-like text: ASCII and two-byte characters, CR LF line ends, and a
// relay marker now and then.
std::string sampleText(std::size_t size)
{
    const std::string line = "\xBF\xCD\xA3\xBA 2019\xC4\xEA"
                             "3\xD4\xC2 hello there, [tobrin]\xC4\xE3\xBA\xC3\x95\\\r\n";
    return liaison::bench::repeatedToSize(line, size);
}

// The delimiter as a value only known at run time, as the library gets it:
// a literal would let the compiler fold the comparison into the loop.
std::string runtime(const char* literal)
{
    std::string s(literal);
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
    return s;
}

std::vector<std::string> plainSplit(std::string_view text, std::string_view delim)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t hit; (hit = text.find(delim, start)) != std::string_view::npos; start = hit + delim.size())
        out.emplace_back(text.substr(start, hit - start));
    if (start < text.size())
        out.emplace_back(text.substr(start));
    return out;
}

std::string plainReplace(std::string_view text, std::string_view search, std::string_view replacement)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t hit; (hit = text.find(search, start)) != std::string_view::npos; start = hit + search.size()) {
        out.append(text.substr(start, hit - start));
        out.append(replacement);
    }
    out.append(text.substr(start));
    return out;
}

void BM_splitText(benchmark::State& state)
{
    const GbkText text(sampleText(static_cast<std::size_t>(state.range(0))));
    const GbkText delim("\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::splitText(text, delim));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_splitBaseline(benchmark::State& state)
{
    const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    const std::string delim = runtime("\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSplit(text, delim));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_replaceText(benchmark::State& state)
{
    const GbkText text(sampleText(static_cast<std::size_t>(state.range(0))));
    const GbkText search("[tobrin]");
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::replaceText(text, search));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_replaceBaseline(benchmark::State& state)
{
    const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    const std::string search = runtime("[tobrin]");
    for (auto _ : state)
        benchmark::DoNotOptimize(plainReplace(text, search, ""));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A backslash that is mostly a second byte: the worst case for the
// two-byte rule, since most hits of find() must be rejected.
void BM_splitTextBackslash(benchmark::State& state)
{
    const GbkText text(sampleText(static_cast<std::size_t>(state.range(0))));
    const GbkText delim("\\");
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::splitText(text, delim));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_splitBaselineBackslash(benchmark::State& state)
{
    const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    const std::string delim = runtime("\\");
    for (auto _ : state)
        benchmark::DoNotOptimize(plainSplit(text, delim));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

constexpr int64_t kMiB = 1 << 20;

} // namespace

BENCHMARK(BM_splitText)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_splitBaseline)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_replaceText)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_replaceBaseline)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_splitTextBackslash)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_splitBaselineBackslash)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
