// A translation service that hangs or answers something else than a
// translation: a reply sent as its translation does not go out, the typed
// reply stays, and once the service is back Enter sends its translation.

#include "stress_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace liaison::test {
namespace {

using relaysim::Fault;
using relaysim::FaultKind;

const std::string kTranslatePath = "/translate_a/single";

struct TranslationFaultCase {
    const char* name;
    Fault fault;
};

TEST(TranslationFaultTest, FailedTranslationIsNeverSentAndTheReplyStays)
{
    const std::vector<TranslationFaultCase> cases{
        {"Hangs", fault(FaultKind::Hang)},
        {"TooManyRequests", fault(FaultKind::Status, 429)},
        {"CaptchaPage",
            fault(FaultKind::Body, 200, 1, "<!DOCTYPE html><html><body><form>captcha</form></body></html>")},
    };
    const std::vector<std::string> replies{"ok", "yes", "fine"};

    StressProgram p;
    p.writeSettings(StressProgram::SendMode::Translation);
    ASSERT_TRUE(p.launch());
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());
    ASSERT_TRUE(p.clickInput());
    const std::string send = p.relayPath("send.asp");

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TranslationFaultCase& c = cases[i];
        const std::string& reply = replies[i];
        SCOPED_TRACE(c.name);
        p.sim().setFault(kTranslatePath, c.fault);
        const std::size_t sentBefore = p.countOf(send);
        ASSERT_TRUE(p.typeIntoInput(reply)) << p.requestLog();
        ASSERT_TRUE(p.pressEnterInInput());

        // Nothing goes out while the translation fails: not an empty text,
        // not the typed Chinese. (A hung service gives up after its 5 s.)
        EXPECT_FALSE(waitFor([&] { return p.countOf(send) > sentBefore; }, 9s))
            << "a reply went out without its translation: " << p.requestLog();

        // The service is back: Enter sends the translation of the reply that
        // stayed in the input.
        p.sim().setFault(kTranslatePath, fault(FaultKind::None));
        ASSERT_TRUE(p.pressEnterInInput());
        ASSERT_TRUE(waitFor([&] { return p.countOf(send) > sentBefore; }, 10s)) << p.requestLog();
        EXPECT_EQ(
            p.requestsTo(send).back().target, send + "?id=admin&key=" + percentEncoded("[untranslated] " + reply));
    }

    // The reason was said where the operator looks, and logged for support.
    std::ifstream in(p.file("liaison.log"), std::ios::binary);
    const std::string diagnostics((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(diagnostics.find("W translate: translation failed: rate-limited (HTTP 429)"), std::string::npos);
    EXPECT_NE(diagnostics.find("W translate: translation failed: unrecognised answer (HTTP 200)"), std::string::npos);
    EXPECT_NE(diagnostics.find("W translate: translation failed: timed out"), std::string::npos);
    EXPECT_NE(diagnostics.find("W send: reply not sent: no usable translation"), std::string::npos);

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
