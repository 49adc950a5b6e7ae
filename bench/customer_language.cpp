// A customer's message on its road from the relay's answer to the text
// handed to the panes (pollRelayOnce: the answer converted, compared with
// the last one, logged, its last-answer file written), once as the road
// was and once with the customer's language detected and the
// conversation's rule applied on the way, in the same run. The relay is a
// function returning the next answer: no network in the measurement.

#include "bench/bench_support.h"
#include "relay/relay_poll.h"
#include "text/codepage.h"
#include "translate/conversation_language.h"
#include "translate/language_detection.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

using namespace liaison;

// What customers write, in several languages and lengths (UTF-8).
const std::array<const char*, 8> kMessages = {
    "Hola, mi pedido todavía no ha llegado y ya pasaron dos semanas, ¿me pueden ayudar?",
    "ok 👍",
    "Bonjour, le colis est marqué livré mais je n'ai rien reçu",
    "Where is my order #A-20931? The tracking page says nothing since Monday.",
    "Здравствуйте, мой заказ до сих пор не пришёл, подскажите, где он?",
    "12345",
    "サイズが合わなかったので、交換をお願いしたいです",
    "مرحبا، طلبي لم يصل حتى الآن، هل يمكنكم التحقق من ذلك؟",
};

class HandToPanes final : public ChatView {
public:
    explicit HandToPanes(bool detect)
        : m_detect(detect)
    {
    }
    void appendChatLog(const GbkText&) override {}
    void setCustomerOriginal(const GbkText& message) override
    {
        if (m_detect) {
            const LanguageDetection line = detectLanguage(message);
            m_conversation.observe(line);
            m_language = m_conversation.lineLanguage(line);
        }
        m_handed = message;
        benchmark::DoNotOptimize(m_handed);
        benchmark::DoNotOptimize(m_language);
    }
    void makeWindowVisible() override {}
    void showWindowNormal() override {}

private:
    bool m_detect;
    ConversationLanguage m_conversation;
    std::string m_language;
    GbkText m_handed;
};

class Silent final : public SoundPlayer {
public:
    void play(const GbkText&) override {}
};

class FixedClock final : public Clock {
public:
    LocalMoment now() const override { return {2026, 12, 13, 20, 30, 0}; }
};

void customerMessageRoad(benchmark::State& state, bool detect)
{
    bench::ScratchDirectory directory(detect ? "bench-language-on" : "bench-language-off");
    std::array<ByteBuffer, kMessages.size()> answers;
    for (std::size_t i = 0; i < answers.size(); ++i)
        answers[i] = std::string(kMessages[i]) + "[tobrin]";
    RelayAddress relay;
    relay.set(GbkText("http://127.0.0.1:9/relay/bench/"));
    ChannelState channels;
    HandToPanes view(detect);
    Silent sounds;
    FixedClock clock;
    std::size_t next = 0;
    PollContext context{relay, channels, view, sounds, clock, 0, [&](const GbkText& url) -> ByteBuffer {
                            // The operator's page stays as it is; the customer's brings a new message.
                            if (url.bytes().ends_with("api.asp"))
                                return ByteBuffer();
                            return answers[next];
                        }};
    for (auto _ : state) {
        next = (next + 1) % answers.size();
        if (!pollRelayOnce(context))
            state.SkipWithError("the message was not taken");
    }
}

void BM_CustomerMessageRoad(benchmark::State& state)
{
    customerMessageRoad(state, false);
}
void BM_CustomerMessageRoadWithDetection(benchmark::State& state)
{
    customerMessageRoad(state, true);
}
BENCHMARK(BM_CustomerMessageRoad)->Iterations(2000);
BENCHMARK(BM_CustomerMessageRoadWithDetection)->Iterations(2000);

// The detection alone on the same messages, for scale.
void BM_DetectionAlone(benchmark::State& state)
{
    std::array<GbkText, kMessages.size()> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = utf8ToGbk(kMessages[i]);
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % texts.size();
        benchmark::DoNotOptimize(detectLanguage(texts[next]));
    }
}
BENCHMARK(BM_DetectionAlone);

} // namespace

int main(int argc, char** argv)
{
    // As the program does at its start.
    liaison::keepHeapTopForDetection();
    return liaison::bench::runBenchmarks(argc, argv);
}
