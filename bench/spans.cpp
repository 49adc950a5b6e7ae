// The protected spans of a 500-character chat line: finding, masking and
// restoring them (what every request to an engine now costs) beside copying
// the same line, and the same line with nothing to protect.

#include "translate/protected_spans.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace liaison;

// About 500 characters of an operator's reply: Chinese, an order number, an
// email, a phone number, a link and an amount, twice over.
std::string sampleLine()
{
    const std::string part = "您好，您的订单 8841-2291-7730 已经发货，运单号 SF1234567890，预计三天内送达。"
                             "如有问题请发邮件到 support@shop-example.com 或致电 +1 415 555 0134，"
                             "也可以在 https://shop.example.com/orders/8841 查看物流。退款 $129.99 已原路返回。"
                             "感谢您的耐心等待，祝您生活愉快，如果还有其他需要请随时联系我们的客服团队。";
    std::string line;
    while (line.size() < 1400) // about 500 characters, most of them three bytes
        line += part;
    return line;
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
    for (auto _ : state) {
        const MaskedText masked = maskSpans(line, findProtectedSpans(line, rules), PlaceholderStyle::Braces);
        std::optional<std::string> back = restoreSpans(masked.text, masked);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_FindMaskRestore)->Unit(benchmark::kMicrosecond);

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

BENCHMARK_MAIN();
