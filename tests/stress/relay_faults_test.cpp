// A relay that never answers, and one that answers everything but a
// message: polls stay one at a time, the window stays usable, nothing
// false reaches the log, and the next good answer still gets through.

#include "stress_harness.h"
#include "support/desktop_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace liaison::test {
namespace {

#ifndef STRESS_MEMORY_LIMIT_MB
#define STRESS_MEMORY_LIMIT_MB 200
#endif

using relaysim::Fault;
using relaysim::FaultKind;

std::size_t occurrences(const std::string& haystack, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::string entryBody(const std::string& utf8Message)
{
    return "\r\n" + gbk(utf8Message) + "\r\n\r\n";
}

TEST(RelayFaultTest, RelayThatNeverAnswers)
{
    StressProgram p;
    ASSERT_TRUE(p.launch());
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());
    ASSERT_TRUE(p.clickInput());
    const std::string api = p.relayPath("api.asp");
    const std::string api2 = p.relayPath("api2.asp");

    p.sim().customerSays(StressProgram::kAccount, "before the hang");
    ASSERT_TRUE(waitFor([&] { return p.readTodayLog().find(entryBody("before the hang")) != std::string::npos; }, 10s));

    // The relay takes the next operator fetch and never answers it.
    p.sim().setFault(api, fault(FaultKind::Hang));
    const std::size_t fetchesBefore = p.countOf(api);
    ASSERT_TRUE(waitFor([&] { return p.countOf(api) > fetchesBefore; }, 10s));
    const long long hungAt = p.requestsTo(api).back().ms;
    p.sim().setFault(api, fault(FaultKind::None));
    p.sim().customerSays(StressProgram::kAccount, "after the hang");

    // The window answers at once: a reply typed now reaches the relay.
    ASSERT_TRUE(p.typeIntoInput("still here"));
    ASSERT_TRUE(p.pressEnterInInput());
    ASSERT_TRUE(waitFor([&] { return p.countOf(p.relayPath("send.asp")) > 0; }, 5s))
        << "the window did not answer while a poll was stuck";
    EXPECT_EQ(p.requestsTo(p.relayPath("send.asp")).front().target,
        p.relayPath("send.asp") + "?id=admin&key=%73%74%69%6C%6C%20%68%65%72%65")
        << p.requestLog();

    // The stuck fetch times out, the poll goes on, and the next polls bring
    // the customer's message and the reply.
    ASSERT_TRUE(waitFor([&] { return p.readTodayLog().find(entryBody("after the hang")) != std::string::npos; }, 35s))
        << "the answer after the hang was not picked up";
    ASSERT_TRUE(waitFor([&] { return p.readTodayLog().find(entryBody("still here")) != std::string::npos; }, 10s));

    // Never two relay fetches at once: the pages alternate, and nothing was
    // fetched while the stuck one waited.
    const auto pages = p.requestsTo(p.relayPath("api"));
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].target, i % 2 == 0 ? api : api2) << "request " << i;
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
        if (pages[i].ms == hungAt) {
            RecordProperty("next_fetch_after_stuck_ms", std::to_string(pages[i + 1].ms - hungAt));
            EXPECT_GT(pages[i + 1].ms - hungAt, 10000) << "a fetch started while the stuck one waited";
        }
    }

    // Esc while the next fetch is stuck: the program ends at once, and the
    // shutdown writes the whole log again (removed here to see it written).
    p.sim().setFault(api, fault(FaultKind::Hang));
    const std::size_t beforeSecondHang = p.countOf(api);
    ASSERT_TRUE(waitFor([&] { return p.countOf(api) > beforeSecondHang; }, 10s));
    const std::string logged = p.readTodayLog();
    std::filesystem::remove(p.file(todayLogName()));
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(p.pressEscape());
    const auto exitCode = p.process().waitForExit(5s);
    const auto took = std::chrono::steady_clock::now() - pressed;
    ASSERT_TRUE(exitCode) << "Esc did not end the program while a poll was stuck";
    RecordProperty(
        "exit_after_esc_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(p.readTodayLog(), logged);

    // The diagnostic log tells support what happened, once per change of
    // the relay's state, and carries no message text.
    std::ifstream in(p.file("liaison.log"), std::ios::binary);
    const std::string diagnostics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = diagnostics.find(what); at != std::string::npos; at = diagnostics.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(" I app: started\n"), 1u) << diagnostics;
    EXPECT_EQ(count(" W relay: relay fetch failed: timed out\n"), 1u) << diagnostics;
    EXPECT_EQ(count(" I relay: relay answers again\n"), 1u) << diagnostics;
    EXPECT_EQ(count(" I send: reply sent\n"), 1u) << diagnostics;
    EXPECT_EQ(count(" I app: stopped\n"), 1u) << diagnostics;
    for (const char* text : {"still here", "before the hang", "after the hang"})
        EXPECT_EQ(diagnostics.find(text), std::string::npos) << text;
    EXPECT_LE(diagnostics.size(), 1024u * 1024u);
}

// A send that the relay never answers: F2 and typing still work, the reply
// stays in the input, and nothing is sent twice.
TEST(RelayFaultTest, SendThatNeverAnswers)
{
    StressProgram p;
    ASSERT_TRUE(p.launch());
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());
    ASSERT_TRUE(p.clickInput());
    const std::string send = p.relayPath("send.asp");
    p.sim().setFault(send, fault(FaultKind::Hang));

    ASSERT_TRUE(p.typeIntoInput("hello"));
    ASSERT_TRUE(p.pressEnterInInput());
    ASSERT_TRUE(waitFor([&] { return p.countOf(send) == 1; }, 5s));

    // The hot key hides and shows the window while the send hangs.
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(pressKey("F2"));
    ASSERT_TRUE(waitFor([&] { return !p.windowVisible(); }, 5s)) << "F2 was not answered while a send hung";
    RecordProperty("hidden_after_f2_ms",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count()));
    ASSERT_TRUE(pressKey("F2"));
    ASSERT_TRUE(waitFor([&] { return p.windowVisible(); }, 5s));

    // Typing goes on: the whole input, the unsent reply included, is
    // translated; a second Enter sends nothing twice.
    ASSERT_TRUE(p.typeIntoInput(" more", "hello more")) << p.requestLog();
    ASSERT_TRUE(p.pressEnterInInput());
    EXPECT_FALSE(waitFor([&] { return p.countOf(send) > 1; }, 2s)) << p.requestLog();

    ASSERT_TRUE(p.pressEscape());
    const auto exitCode = p.process().waitForExit(5s);
    ASSERT_TRUE(exitCode) << "Esc did not end the program while a send hung";
    EXPECT_EQ(*exitCode, 0);
}

struct BadAnswerCase {
    const char* name;
    Fault fault;
    // The message the answer still carries, logged once per page; empty
    // when nothing may be logged.
    std::string survivingMessage;
};

TEST(RelayFaultTest, BadAnswersLogNothingFalseAndGoodOnesFollow)
{
    const std::vector<BadAnswerCase> cases{
        {"ServerError", fault(FaultKind::Status, 500), ""},
        {"GarbageBytes", fault(FaultKind::Garbage), ""},
        {"NoMarker", fault(FaultKind::NoMarker), ""},
        {"HundredMegabytes", fault(FaultKind::Huge, 500, 100), ""},
        {"OneHundredNinetyNineByteMessage", fault(FaultKind::Body, 500, 1, "[tobrin]" + std::string(199, 'm')),
            std::string(199, 'm')},
        {"TwoHundredByteMessage", fault(FaultKind::Body, 500, 1, "[tobrin]" + std::string(200, 'n')), ""},
        // Malformed sequences become "?"; the rest of the message stands.
        {"InvalidUtf8", fault(FaultKind::InvalidUtf8), "bad ?? bytes ? end ?"},
    };

    StressProgram p;
    p.sim().setAnswer(StressProgram::kAccount, "api.asp", "[tobrin]operator before");
    p.sim().customerSays(StressProgram::kAccount, "customer before");
    ASSERT_TRUE(p.launch());
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());
    ASSERT_TRUE(waitFor([&] { return p.readTodayLog().find(entryBody("customer before")) != std::string::npos; }, 10s));
    const int pid = p.process().pid();

    for (const BadAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = p.readTodayLog();
        p.sim().setFault(p.relayPath("api.asp"), c.fault);
        p.sim().setFault(p.relayPath("api2.asp"), c.fault);
        ASSERT_TRUE(p.waitForFreshPoll(15s));
        ASSERT_TRUE(p.process().running()) << "the program ended";

        const std::string after = p.readTodayLog();
        ASSERT_EQ(after.substr(0, before.size()), before) << "earlier entries changed";
        const std::string added = after.substr(before.size());
        if (c.survivingMessage.empty())
            EXPECT_EQ(added, "");
        else
            EXPECT_EQ(occurrences(added, entryBody(c.survivingMessage)), 2u) << added;
    }
    p.sim().setFault(p.relayPath("api.asp"), fault(FaultKind::None));
    p.sim().setFault(p.relayPath("api2.asp"), fault(FaultKind::None));

    // A body far past any message is cut off while it is read.
    const long peakKb = procStatus(pid, "VmHWM");
    RecordProperty("peak_resident_kb", std::to_string(peakKb));
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, STRESS_MEMORY_LIMIT_MB * 1024L) << "peak resident memory " << peakKb << " kB";

    p.sim().setAnswer(StressProgram::kAccount, "api.asp", "[tobrin]operator after");
    p.sim().customerSays(StressProgram::kAccount, "customer after");
    // The two pages are set one after the other, so a poll between the two
    // may bring the customer's line a poll before the operator's.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::string log = p.readTodayLog();
            return log.find(entryBody("customer after")) != std::string::npos
                && log.find(entryBody("operator after")) != std::string::npos;
        },
        10s));
    const std::string log = p.readTodayLog();
    EXPECT_EQ(occurrences(log, entryBody("operator after")), 1u);
    EXPECT_EQ(occurrences(log, entryBody("customer after")), 1u);
    EXPECT_EQ(occurrences(log, entryBody("customer before")), 1u);
}

} // namespace
} // namespace liaison::test
