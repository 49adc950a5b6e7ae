// Filtering canned replies as the operator types, against a plain substring
// scan of the same texts; and opening a 50,000-line file.

#include "storage/canned_replies.h"

#include "storage/canned_ranking.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using liaison::CannedReply;
using liaison::CannedReplyIndex;

// Replies like an operator's: short codes, a sentence of Chinese, one of
// English; about 200 bytes a line, so 50,000 lines are 10 MB.
std::vector<CannedReply> sampleReplies(std::size_t count)
{
    const char* const words[] = {"ship", "refund", "track", "thanks", "hello", "wait", "order", "size"};
    const char* const chinese[] = {"您好，您的订单今天发货，请耐心等待物流更新，谢谢您的支持",
        "退款会在三到五个工作日内原路退回您的账户，如有疑问请随时联系我们",
        "这是您的快递单号，可以在物流公司官网查询最新的配送进度和预计到达时间"};
    const char* const english[] = {"Hello, your order ships today; please wait for the tracking update. Thank you!",
        "The refund goes back to your account within 3-5 working days; contact us any time.",
        "Here is your tracking number; the carrier's site shows where the parcel is and when it arrives."};
    std::vector<CannedReply> replies;
    replies.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        replies.push_back({std::string(words[i % 8]) + std::to_string(i), chinese[i % 3], english[(i / 3) % 3]});
    return replies;
}

// What one key typed after "/" asks for, in turn.
const std::vector<std::string> kKeys = {"t", "th", "tha", "than", "thank", "谢谢", "发货", "xyz"};

void BM_CannedMatch(benchmark::State& state)
{
    const CannedReplyIndex index(sampleReplies(static_cast<std::size_t>(state.range(0))));
    std::size_t key = 0;
    for (auto _ : state) {
        auto matches = index.match(kKeys[key++ % kKeys.size()]);
        benchmark::DoNotOptimize(matches.data());
    }
}

// The floor: one find in each text, no case, no groups.
void BM_PlainScan(benchmark::State& state)
{
    const std::vector<CannedReply> replies = sampleReplies(static_cast<std::size_t>(state.range(0)));
    std::size_t key = 0;
    for (auto _ : state) {
        const std::string& q = kKeys[key++ % kKeys.size()];
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < replies.size(); ++i)
            if (replies[i].code.find(q) != std::string::npos || replies[i].chinese.find(q) != std::string::npos
                || replies[i].english.find(q) != std::string::npos)
                matches.push_back(i);
        benchmark::DoNotOptimize(matches.data());
    }
}

// Reading a file of that many lines and preparing it for matching.
void BM_OpenFile(benchmark::State& state)
{
    const std::vector<CannedReply> replies = sampleReplies(static_cast<std::size_t>(state.range(0)));
    liaison::CannedReplyFile file;
    file.setReplies(replies);
    const std::string bytes = file.serialize();
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        const liaison::CannedReplyFile read = liaison::CannedReplyFile::parse(bytes);
        const CannedReplyIndex index(read.replies());
        benchmark::DoNotOptimize(index.replies().data());
    }
}

// The floor for opening: the same bytes cut into lines, each line and its
// three fields copied out once.
void BM_SplitLines(benchmark::State& state)
{
    liaison::CannedReplyFile file;
    file.setReplies(sampleReplies(static_cast<std::size_t>(state.range(0))));
    const std::string bytes = file.serialize();
    for (auto _ : state) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find('\n', start);
            const std::string line = bytes.substr(start, end - start);
            std::size_t from = 0;
            for (std::size_t tab = line.find('\t'); from <= line.size(); tab = line.find('\t', from)) {
                fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
                from = tab == std::string::npos ? line.size() + 1 : tab + 1;
            }
            start = end + 1;
        }
        benchmark::DoNotOptimize(fields.data());
    }
}

// Saving after one change: every other line keeps its bytes.
void BM_SaveFile(benchmark::State& state)
{
    std::vector<CannedReply> replies = sampleReplies(static_cast<std::size_t>(state.range(0)));
    liaison::CannedReplyFile file;
    file.setReplies(replies);
    file = liaison::CannedReplyFile::parse(file.serialize());
    replies[replies.size() / 2].english = "Changed.";
    for (auto _ : state) {
        file.setReplies(replies);
        const std::string bytes = file.serialize();
        benchmark::DoNotOptimize(bytes.data());
    }
}

BENCHMARK(BM_CannedMatch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScan)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFile)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLines)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
