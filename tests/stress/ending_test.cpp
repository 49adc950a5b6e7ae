// Sudden ends: a kill right after a message reached the log keeps it on
// disk; SIGTERM, even while a poll is stuck, runs the whole shutdown.

#include "stress_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace liaison::test {
namespace {

using relaysim::Fault;
using relaysim::FaultKind;

TEST(EndingTest, KillRightAfterAMessageWasLoggedLosesNothing)
{
    StressProgram p;
    ASSERT_TRUE(p.launch());
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());

    // The customer pane is written right after the entry is appended, and
    // its translation is asked for at once: by then the entry is in the log.
    p.sim().customerSays(StressProgram::kAccount, "kill");
    ASSERT_TRUE(waitFor([&] { return p.countOf(translationFromEnglish("kill")) > 0; }, 15s));
    p.process().signal(SIGKILL);
    ASSERT_TRUE(p.process().waitForExit(5s));

    EXPECT_NE(p.readTodayLog().find("\r\nkill\r\n\r\n"), std::string::npos) << "the logged entry was lost";
}

TEST(EndingTest, TerminateWhilePollIsStuckRunsTheShutdown)
{
    StressProgram p;
    ASSERT_TRUE(p.launch());
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());
    p.sim().customerSays(StressProgram::kAccount, "term");
    ASSERT_TRUE(waitFor([&] { return p.readTodayLog().find("\r\nterm\r\n\r\n") != std::string::npos; }, 10s));

    const std::string api = p.relayPath("api.asp");
    p.sim().setFault(api, fault(FaultKind::Hang));
    const std::size_t before = p.countOf(api);
    ASSERT_TRUE(waitFor([&] { return p.countOf(api) > before; }, 10s));

    // Both files are written by the shutdown sequence; removed here to see it.
    const std::string logged = p.readTodayLog();
    std::filesystem::remove(p.file(todayLogName()));
    std::filesystem::remove(p.file("setting.ini"));
    const auto signalled = std::chrono::steady_clock::now();
    p.process().signal(SIGTERM);
    const auto exitCode = p.process().waitForExit(5s);
    RecordProperty("exit_after_sigterm_ms",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled)
                .count()));
    ASSERT_TRUE(exitCode) << "SIGTERM did not end the program while a poll was stuck";
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(p.readTodayLog(), logged);
    EXPECT_EQ(TempProgramDir::readNative(p.file("setting.ini")),
        gbk(":::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>stress\r\n"));
}

} // namespace
} // namespace liaison::test
