// One translation round trip against a loopback translator, beside a bare
// libcurl request for the same URL to the same server, in the same run.

#include "bench/bench_support.h"
#include "net/http_get.h"
#include "translate/translation_client.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace liaison;

// A typical answer: two sentences, transliteration, detected language.
const char kAnswer[] = R"([[["Hello, how can I help you? ","你好，有什么可以帮你的吗？",null,null,10],)"
                       R"(["Your order ships tomorrow.","您的订单明天发货。",null,null,10],)"
                       R"([null,null,null,"Nǐ hǎo, yǒu shé me kě yǐ bāng nǐ de ma?"]],)"
                       R"(null,"zh-CN",null,null,null,1,[],[["zh-CN"],null,[1],["zh-CN"]]])";

struct Translator {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    Translator()
    {
        httpGlobalInit();
        server.Get("/translate_a/single", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kAnswer, "application/json; charset=utf-8");
        });
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            std::abort();
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::yield();
    }
    TranslationService service() const { return {"127.0.0.1:" + std::to_string(port)}; }
    ~Translator()
    {
        server.stop();
        thread.join();
    }
};

Translator& translator()
{
    static Translator instance;
    return instance;
}

const GbkText& sourceText()
{
    static const GbkText text = gbk("你好，有什么可以帮你的吗？您的订单明天发货。");
    return text;
}

// The floor: a new handle and connection per request, as httpFetch makes.
void BM_BareCurlRequest(benchmark::State& state)
{
    const std::string url
        = translationUrl(translator().service().host, sourceText(), TranslationDirection::ChineseToEnglish).bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::bareFetch(url));
}

// Encoding, fetch, JSON, GBK conversion and joining.
void BM_TranslateText(benchmark::State& state)
{
    const TranslationService service = translator().service();
    for (auto _ : state)
        benchmark::DoNotOptimize(translateText(service, sourceText(), TranslationDirection::ChineseToEnglish));
}

BENCHMARK(BM_BareCurlRequest)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TranslateText)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
