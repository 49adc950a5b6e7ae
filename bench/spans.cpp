// The protected spans of a 500-character chat line: finding, masking and
// restoring them (what every request to an engine now costs) beside copying
// the same line, and the same line with nothing to protect. Phone numbers
// are asked of the library once and remembered, so the line is measured
// twice: as it is sent again and again while the operator types, and with
// phone numbers never seen before.

#include "bench/bench_support.h"
#include "translate/protected_spans.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace liaison;

// One sentence of an operator's reply: Chinese, an order number, a
// tracking number, an email, a phone number, a link and an amount.
std::string samplePart(const std::string& phone)
{
    return "您好，您的订单 8841-2291-7730 已经发货，运单号 SF1234567890，预计三天内送达。"
           "如有问题请发邮件到 support@shop-example.com 或致电 "
        + phone
        + "，"
          "也可以在 https://shop.example.com/orders/8841 查看物流。退款 $129.99 已原路返回。"
          "感谢您的耐心等待，祝您生活愉快，如果还有其他需要请随时联系我们的客服团队。";
}

// The sentence four times over: 836 characters (1,564 bytes) and 24 spans,
// four of them the same phone number.
std::string sampleLine()
{
    std::string line;
    while (line.size() < 1400)
        line += samplePart("+1 415 555 0134");
    return line;
}

// The same line with a phone number of its own in each sentence: `count`
// lines, three times the cache's size in numbers, so none is remembered
// when it comes round again.
std::vector<std::string> linesWithNewPhones(int count)
{
    std::vector<std::string> lines;
    int n = 0;
    for (int k = 0; k < count; ++k) {
        std::string line;
        while (line.size() < 1400) {
            char phone[32];
            std::snprintf(phone, sizeof phone, "+1 415 555 %04d", 1000 + n++ % 9000);
            line += samplePart(phone);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

constexpr std::size_t kSpansPerLine = 24;

// Each iteration the next of `lines`, found, masked and restored.
void findMaskRestoreInTurn(benchmark::State& state, const std::vector<std::string>& lines, const SpanRules& rules)
{
    std::size_t k = 0;
    for (auto _ : state) {
        const std::string& line = lines[k++ % lines.size()];
        const MaskedText masked = maskSpans(line, findProtectedSpans(line, rules), PlaceholderStyle::Braces);
        std::optional<std::string> back = restoreSpans(masked.text, masked);
        benchmark::DoNotOptimize(back);
    }
}

void BM_CopyLine(benchmark::State& state)
{
    const std::string line = sampleLine();
    for (auto _ : state) {
        std::string copy = line;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyLine);

void BM_FindMaskRestore(benchmark::State& state)
{
    const std::string line = sampleLine();
    const SpanRules rules{true, {{"小米手环8", "Mi Band 8"}, {"Liaison", "Liaison"}}};
    if (findProtectedSpans(line, rules).size() != kSpansPerLine)
        state.SkipWithError("the sample line no longer holds its spans");
    for (auto _ : state) {
        const MaskedText masked = maskSpans(line, findProtectedSpans(line, rules), PlaceholderStyle::Braces);
        std::optional<std::string> back = restoreSpans(masked.text, masked);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_FindMaskRestore)->Unit(benchmark::kMicrosecond);

void BM_FindMaskRestoreNewPhones(benchmark::State& state)
{
    const std::vector<std::string> lines = linesWithNewPhones(300);
    const SpanRules rules{true, {{"小米手环8", "Mi Band 8"}, {"Liaison", "Liaison"}}};
    for (const std::string& line : lines)
        if (findProtectedSpans(line, rules).size() != kSpansPerLine)
            state.SkipWithError("a sample line no longer holds its spans");
    findMaskRestoreInTurn(state, lines, rules);
}
BENCHMARK(BM_FindMaskRestoreNewPhones)->Unit(benchmark::kMicrosecond);

// Characters, not bytes: UTF-8 lead bytes.
std::size_t characters(const std::string& utf8)
{
    std::size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The target's own line: 500 characters, two sentences of the sample (12
// spans) and plain Chinese after them, one phone number in it never seen
// before and one seen (as while the operator types on after a new number).
void BM_FindMaskRestore500OneNewPhone(benchmark::State& state)
{
    std::vector<std::string> lines;
    for (int n = 0; n < 900; ++n) {
        char phone[32];
        std::snprintf(phone, sizeof phone, "+1 212 555 %04d", 1000 + n);
        std::string line = samplePart(phone) + samplePart("+1 415 555 0134");
        const std::string filler = "感谢您的耐心等待，祝您生活愉快。";
        for (std::size_t i = 0; characters(line) < 500; i = (i + 3) % filler.size())
            line += filler.substr(i, 3);
        lines.push_back(std::move(line));
    }
    const SpanRules rules{true, {{"小米手环8", "Mi Band 8"}, {"Liaison", "Liaison"}}};
    if (characters(lines[0]) != 500 || findProtectedSpans(lines[0], rules).size() != kSpansPerLine / 2)
        state.SkipWithError("the 500-character line no longer holds its spans");
    findMaskRestoreInTurn(state, lines, rules);
}
BENCHMARK(BM_FindMaskRestore500OneNewPhone)->Unit(benchmark::kMicrosecond);

void BM_FindNothing(benchmark::State& state)
{
    std::string line;
    while (line.size() < 1400)
        line += "感谢您的耐心等待，祝您生活愉快，如果还有其他需要请随时联系我们的客服团队。";
    for (auto _ : state) {
        std::vector<ProtectedSpan> spans = findProtectedSpans(line, {});
        benchmark::DoNotOptimize(spans);
    }
}
BENCHMARK(BM_FindNothing)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // This build's phone-number module, unless the environment names one.
    setenv("LIAISON_PHONE_MODULE", LIAISON_PHONE_MODULE, 0);
    return liaison::bench::runBenchmarks(argc, argv);
}
