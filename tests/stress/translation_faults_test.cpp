// A translation service that hangs or answers something else than a
// translation: the translated pane becomes empty within the time-out (seen
// here through the send mode that sends it), and the rest keeps working.

#include "stress_harness.h"

#include <gtest/gtest.h>

namespace liaison::test {
namespace {

using relaysim::Fault;
using relaysim::FaultKind;

const std::string kTranslatePath = "/translate_a/single";
const std::string kFromChinese = "/translate_a/single?client=gtx&sl=zh-CN&tl=en&dt=t&q=";
const std::string kFromEnglish = "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=";

struct TranslationFaultCase {
    const char* name;
    Fault fault;
};

TEST(TranslationFaultTest, FailedTranslationEmptiesThePaneAndNothingElseBreaks)
{
    const std::vector<TranslationFaultCase> cases{
        {"Hangs", fault(FaultKind::Hang)},
        {"TooManyRequests", fault(FaultKind::Status, 429)},
        {"HtmlPage", fault(FaultKind::Body, 500, 1, "<!DOCTYPE html><html><body>[[[\"x\",\"y\"]]]</body></html>")},
    };

    StressProgram p;
    p.writeSettings(StressProgram::SendMode::Translation);
    ASSERT_TRUE(p.launch());
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());
    ASSERT_TRUE(p.clickInput());
    const std::string send = p.relayPath("send.asp");

    for (const TranslationFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // First a working translation in the pane: "a" comes back as
        // "[untranslated] a", whose back-translation is then asked for.
        p.sim().setFault(kTranslatePath, fault(FaultKind::None));
        const std::size_t backBefore = p.countOf(kFromEnglish + "%5B");
        ASSERT_TRUE(p.typeIntoInput("a"));
        ASSERT_TRUE(waitFor([&] { return p.countOf(kFromEnglish + "%5B") > backBefore; }, 25s));

        // Then the service fails on the next change, and the pane is sent.
        p.sim().setFault(kTranslatePath, c.fault);
        const std::size_t sentBefore = p.countOf(send);
        const std::size_t askedBefore = p.countOf(kFromChinese + "%61%62");
        ASSERT_TRUE(p.typeIntoInput("b", "ab"));
        ASSERT_TRUE(p.pressEnterInInput());
        ASSERT_TRUE(waitFor([&] { return p.countOf(kFromChinese + "%61%62") > askedBefore; }, 5s)) << p.requestLog();
        const long long askedAt = p.requestsTo(kFromChinese + "%61%62").back().ms;
        ASSERT_TRUE(waitFor([&] { return p.countOf(send) > sentBefore; }, 20s)) << "the reply was never sent";
        const auto sent = p.requestsTo(send).back();
        EXPECT_EQ(sent.target, send + "?id=admin&key=") << "the failed translation left text in the pane";
        // Two translations at most stand between the keys and the send:
        // "ab" into English, and the emptied English pane back.
        EXPECT_LT(sent.ms - askedAt, 12000);
        RecordProperty(std::string("sent_after_ms_") + c.name, std::to_string(sent.ms - askedAt));
    }
    p.sim().setFault(kTranslatePath, fault(FaultKind::None));

    // The relay side never noticed: a customer message is logged as usual.
    p.sim().customerSays(StressProgram::kAccount, "hello");
    ASSERT_TRUE(waitFor([&] { return p.readTodayLog().find("\r\nhello\r\n\r\n") != std::string::npos; }, 30s));
    ASSERT_TRUE(p.pressEscape());
    const auto exitCode = p.process().waitForExit(10s);
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 0);
}

} // namespace
} // namespace liaison::test
