// The code-page conversions (GB18030 inside) against plain ICU calls of
// code page 936 on the same bytes, and percentEncode against a plain ICU
// conversion followed by a table-driven hex encoder. A day's log goes to
// UTF-8 and back both ways; a day of four-byte characters (which code page
// 936 cannot hold) shows what those cost.

#include "text/codepage.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

namespace {

using liaison::GbkText;

// GBK text of mixed ASCII and two-byte characters.
std::string sampleGbk(std::size_t size)
{
    const std::string line = "\xBF\xCD\xA3\xBA 2019\xC4\xEA"
                             "3\xD4\xC2 hello there, \xC4\xE3\xBA\xC3\xA3\xA1\r\n";
    // The benchmark's argument, 1 MiB or 10 MiB, is filled out from this one line.
    return liaison::bench::repeatedToSize(line, size);
}

std::string plainConvert(const char* to, const char* from, const std::string& src)
{
    // Room for twice the input plus 16: a two-byte character becomes three UTF-8 bytes and ASCII
    // stays one, so GBK to UTF-8 grows by at most 1.5 times, and the way back only shrinks.
    std::string out(src.size() * 2 + 16, '\0');
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = ucnv_convert(
        to, from, out.data(), static_cast<int32_t>(out.size()), src.data(), static_cast<int32_t>(src.size()), &e);
    // When ICU reports a failure, including a buffer too small, the result is empty rather than
    // partial; otherwise it is cut to the n bytes written.
    out.resize(U_FAILURE(e) ? 0 : static_cast<std::size_t>(n));
    return out;
}

std::string tableHex(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Three characters per byte, written through a raw pointer; for example 0x2F gives '%',
    // digits[2] and digits[15], that is "%2F".
    std::string out(bytes.size() * 3, '\0');
    char* p = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        p[0] = '%';
        p[1] = digits[b >> 4];
        p[2] = digits[b & 0x0F];
        p += 3;
    }
    return out;
}

const std::string& utf8Sample(std::size_t size)
{
    // A single converted sample is kept across calls and rebuilt only when the size changes, so
    // each benchmark's 1 MiB and 10 MiB arguments reconvert it outside the timed loop. The
    // returned reference stays valid until a call with another size.
    static std::string cached;
    static std::size_t cachedFor = 0;
    if (cachedFor != size) {
        cached = plainConvert("UTF-8", "windows-936", sampleGbk(size));
        cachedFor = size;
    }
    return cached;
}

void BM_utf8ToGbk(benchmark::State& state)
{
    const std::string& utf8 = utf8Sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::utf8ToGbk(utf8));
    // Throughput here counts the UTF-8 input bytes, which are more than the GBK bytes the other
    // benchmarks count.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

void BM_utf8ToGbkBaseline(benchmark::State& state)
{
    const std::string& utf8 = utf8Sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainConvert("windows-936", "UTF-8", utf8));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

void BM_gbkToUtf8(benchmark::State& state)
{
    const GbkText text(sampleGbk(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::gbkToUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_gbkToUtf8Baseline(benchmark::State& state)
{
    const std::string gbk = sampleGbk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainConvert("UTF-8", "windows-936", gbk));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_percentEncode(benchmark::State& state)
{
    const GbkText text(sampleGbk(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::percentEncode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_percentEncodeBaseline(benchmark::State& state)
{
    const std::string gbk = sampleGbk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tableHex(plainConvert("UTF-8", "windows-936", gbk)));
    // Both steps are timed: the baseline pays for the ICU conversion as well as the hex encoding,
    // and it encodes the UTF-8 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A day's log to UTF-8 and back, as the program converts it.
void BM_dayLogRoundTrip(benchmark::State& state)
{
    const GbkText text(sampleGbk(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::utf8ToGbk(liaison::gbkToUtf8(text)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The same bytes through code page 936, as the program converted before.
void BM_dayLogRoundTripCodePage936(benchmark::State& state)
{
    const std::string gbk = sampleGbk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainConvert("windows-936", "UTF-8", plainConvert("UTF-8", "windows-936", gbk)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A day of customers writing Korean and Arabic with emoji: most characters
// four bytes.
void BM_dayLogRoundTripBeyondGbk(benchmark::State& state)
{
    const std::string line = "\xBF\xCD\xA3\xBA 2019\xC4\xEA"
                             "3\xD4\xC2 \x94\x39\xD1\x31 \x82\x37\xD1\x31\x83\x31\xE8\x37 "
                             "\x81\x31\x85\x32\x81\x31\x86\x37\r\n";
    // Repeated to the argument's size, so this compares with BM_dayLogRoundTrip at the same 10
    // MiB.
    const GbkText text(liaison::bench::repeatedToSize(line, static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(liaison::utf8ToGbk(liaison::gbkToUtf8(text)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// This is 1,048,576 bytes; 10 * kMiB, 10,485,760, fits easily in int64_t.
constexpr int64_t kMiB = 1 << 20;

} // namespace

// Each conversion runs at 1 MiB and 10 MiB and is registered next to its ICU baseline, so the two
// report side by side.
BENCHMARK(BM_utf8ToGbk)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utf8ToGbkBaseline)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gbkToUtf8)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gbkToUtf8Baseline)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
// The round trips run only at 10 MiB, the size of a full day's log.
BENCHMARK(BM_dayLogRoundTrip)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dayLogRoundTripCodePage936)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dayLogRoundTripBeyondGbk)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_percentEncode)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_percentEncodeBaseline)->Arg(kMiB)->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
