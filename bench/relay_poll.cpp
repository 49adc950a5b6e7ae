// One relay poll against the local simulator, beside a bare libcurl client
// that makes the same two fetches, in the same run. Resident memory and open
// descriptors are sampled after the first thousand polls and after the last.

#include "relay/relay_poll.h"

#include "bench/bench_support.h"
#include "net/http_get.h"
#include "relay_sim.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using namespace liaison;

// Each benchmark runs exactly this many iterations; the early sample at 1,000 leaves 9,000 polls
// for any growth in memory or descriptors to show by the end.
constexpr int kPolls = 10000;
constexpr int kEarlySample = 1000;

// It discards what a poll hands on, so no display work enters the measurement.
class SilentView final : public ChatView {
public:
    void appendChatLog(const GbkText&) override {}
    void setCustomerOriginal(const GbkText&) override {}
    void makeWindowVisible() override {}
    void showWindowNormal() override {}
};

class SilentSounds final : public SoundPlayer {
public:
    void play(const GbkText&) override {}
};

class FixedClock final : public Clock {
public:
    LocalMoment now() const override { return {2019, 3, 7, 14, 5, 9}; }
};

double residentKilobytes()
{
    long pages = 0, resident = 0;
    // The second field of statm is resident pages; multiplied by the page size and divided by 1024
    // it gives kilobytes, e.g. 3,000 pages of 4,096 bytes give 12,000. An unreadable file or a
    // failed parse gives 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

double openDescriptors()
{
    std::error_code error;
    double count = 0;
    // Counts the entries of /proc/self/fd, which include the descriptor the iteration itself holds
    // open, the same in both samples; an error stops the count at what was seen.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// The simulator and a scratch program directory for the whole run.
struct Setup {
    relaysim::RelaySimulator simulator;
    std::string relayBase;
    std::optional<bench::ScratchDirectory> directory;

    Setup()
    {
        // Global HTTP set-up comes before any fetch; if the simulator cannot start, the run
        // aborts, since every benchmark fetches from it.
        httpGlobalInit();
        if (!simulator.start(0))
            std::abort();
        simulator.setRecordRequests(false);
        relayBase = simulator.baseUrl() + "relay/bench/";
        // Both sides get content before the first poll: the operator's page an answer, and the
        // customer a message.
        simulator.setAnswer("bench", "api.asp", "[tobrin]Thank you, one moment please.");
        simulator.customerSays("bench", "Where is my order?");
        // Emplaced last, after the simulator is up; the optional lets it be built at this point
        // rather than with the other members.
        directory.emplace("relay-poll-bench");
    }
};

Setup& setup()
{
    // There is one instance for the run, so the three benchmarks share the simulator, the address
    // and the directory.
    static Setup instance;
    return instance;
}

void sampleAt(benchmark::State& state, int done, double& earlyRss, double& earlyFds)
{
    // Only the 1,000th call samples; if fewer iterations run, the early values stay 0.
    if (done == kEarlySample) {
        earlyRss = residentKilobytes();
        earlyFds = openDescriptors();
    }
    (void)state;
}

void reportSamples(benchmark::State& state, double earlyRss, double earlyFds)
{
    state.counters["rss_kb_at_1000"] = earlyRss;
    state.counters["rss_kb_at_end"] = residentKilobytes();
    state.counters["fds_at_1000"] = earlyFds;
    state.counters["fds_at_end"] = openDescriptors();
}

void BM_PollRelayOnce(benchmark::State& state)
{
    Setup& s = setup();
    RelayAddress relay;
    relay.set(GbkText(s.relayBase));
    ChannelState channels;
    SilentView view;
    SilentSounds sounds;
    FixedClock clock;
    PollContext context{relay, channels, view, sounds, clock, 0};

    double earlyRss = 0, earlyFds = 0;
    int done = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pollRelayOnce(context));
        // The sample is taken inside the timed loop, so that iteration's time includes reading
        // /proc.
        sampleAt(state, ++done, earlyRss, earlyFds);
    }
    reportSamples(state, earlyRss, earlyFds);
}

using bench::bareFetch;

// The floor: the same two fetches, nothing decided, nothing written.
void BM_BareCurlTwoFetches(benchmark::State& state)
{
    Setup& s = setup();
    const std::string operatorPage = s.relayBase + "api.asp";
    const std::string customerPage = s.relayBase + "api2.asp";

    double earlyRss = 0, earlyFds = 0;
    int done = 0;
    for (auto _ : state) {
        // The operator's page, then the customer's, each in its own bareFetch call.
        benchmark::DoNotOptimize(bareFetch(operatorPage));
        benchmark::DoNotOptimize(bareFetch(customerPage));
        sampleAt(state, ++done, earlyRss, earlyFds);
    }
    reportSamples(state, earlyRss, earlyFds);
}

// The project's fetch alone, to tell its share from the poll's own work.
void BM_HttpGetTwoFetches(benchmark::State& state)
{
    Setup& s = setup();
    const GbkText operatorPage(s.relayBase + "api.asp");
    const GbkText customerPage(s.relayBase + "api2.asp");
    for (auto _ : state) {
        benchmark::DoNotOptimize(httpGet(operatorPage));
        benchmark::DoNotOptimize(httpGet(customerPage));
    }
}

// A fixed iteration count makes sure the sample at 1,000 is taken and gives all three benchmarks
// the same number of polls.
BENCHMARK(BM_BareCurlTwoFetches)->Iterations(kPolls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpGetTwoFetches)->Iterations(kPolls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollRelayOnce)->Iterations(kPolls)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
