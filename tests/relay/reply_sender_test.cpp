/*
 * Checks sendReply against the relay simulator. Each test fills a FakeReplyForm, picks which text
 * goes out through its two radio flags, and sends to a RelayAddress that points at the simulator.
 * It then inspects the outcome, the request targets the simulator logged, and the typed input. A
 * send that reaches the relay clears the input; the failure cases require the input unchanged byte
 * for byte and no request logged. All tests share one simulator, so SetUp resets it before each
 * test.
 */
#include "recorders.h"
#include "relay/reply_sender.h"
#include "relay_test_fixture.h"

#include <gtest/gtest.h>

namespace liaison::test {
namespace {

using relaysim::Fault;
using relaysim::FaultKind;

enum class Mode { Original, Translation, Neither };

struct SendCase {
    const char* name;
    Mode mode;
    std::string input;         // GBK
    std::string myTranslation; // GBK
    std::string key;           // what follows "key=" on the wire
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplySenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting first drops requests and faults left by earlier tests, so targets() sees only
        // this test's traffic.
        simulator().reset();
        relay.set(GbkText(simulator().baseUrl() + "relay/acc/"));
    }
    void select(Mode mode)
    {
        // Mode::Neither leaves both flags false, which sendReply answers with NothingToSend.
        form.original = mode == Mode::Original;
        form.translation = mode == Mode::Translation;
    }
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const auto& request : simulator().requests())
            out.push_back(request.target);
        return out;
    }

    FakeReplyForm form;
    RelayAddress relay;
};

class SendModeTest : public ReplySenderTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendModeTest, SendsTheChosenTextFullyEncodedAndClearsTheInput)
{
    const SendCase& c = GetParam();
    select(c.mode);
    form.input = GbkText(c.input);
    form.myTranslation = GbkText(c.myTranslation);

    EXPECT_EQ(sendReply(form, relay), SendOutcome::Sent);

    // The whole chosen text goes into the key parameter with every byte percent-escaped, letters
    // and spaces included: "ok" becomes %6F%6B, and a '#' cannot cut the query short.
    EXPECT_EQ(targets(), std::vector<std::string>{"/relay/acc/send.asp?id=admin&key=" + c.key});
    EXPECT_TRUE(form.input.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, SendModeTest,
    ::testing::Values(SendCase{"ChineseTyped", Mode::Original, "\xC4\xE3\xBA\xC3", "", "%E4%BD%A0%E5%A5%BD"},
        SendCase{"LettersEncodedToo", Mode::Original, "ok", "", "%6F%6B"},
        SendCase{"SpaceAndHashCutNothing", Mode::Original, "a b#c", "", "%61%20%62%23%63"},
        SendCase{"OnlySpacesAreSentAsTyped", Mode::Original, "  ", "", "%20%20"},
        SendCase{"TranslationWhateverTheInput", Mode::Translation, "\xC4\xE3", "Hi", "%48%69"}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST_F(ReplySenderTest, RelayRecordsTheDecodedReplyAsTheOperatorsLatest)
{
    form.input = GbkText("\xC4\xE3\xBA\xC3 ok");
    ASSERT_EQ(sendReply(form, relay), SendOutcome::Sent);
    // The simulator keeps the decoded reply under the account named in the path, behind the
    // bracketed prefix shown, and the account's api.asp reads it back.
    EXPECT_EQ(simulator().answer("acc", "api.asp"), "[tobrin]\xE4\xBD\xA0\xE5\xA5\xBD ok");
}

TEST_F(ReplySenderTest, ErrorStatusStillCountsAsReachingTheRelay)
{
    // A 500 from send.asp still counts as Sent: the request got there, so the input is cleared as
    // after a normal send.
    simulator().setFault("/relay/acc/send.asp", fault(FaultKind::Status, 500));
    form.input = GbkText("ok");
    EXPECT_EQ(sendReply(form, relay), SendOutcome::Sent);
    EXPECT_TRUE(form.input.empty());
}

// When nothing reached the relay the typed text stays for another try.
struct UnsentCase {
    const char* name;
    Mode mode;
    std::string relayAddress; // "" none; "sim" the simulator's
    int chineseCharacters;    // input length
    SendOutcome outcome;
};

void PrintTo(const UnsentCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnsentTest : public ReplySenderTest, public ::testing::WithParamInterface<UnsentCase> {};

TEST_P(UnsentTest, TypedTextStays)
{
    const UnsentCase& c = GetParam();
    select(c.mode);
    std::string input;
    // Each pass appends one two-byte character, so chineseCharacters = 230 gives 460 input bytes.
    for (int i = 0; i < c.chineseCharacters; ++i)
        input += "\xC4\xE3";
    form.input = GbkText(input);
    form.myTranslation = GbkText("Hi"); // a stale English never goes alone
    // "sim" stands for the simulator's relay URL; any other value, the empty one included, is used
    // as the address itself.
    relay.set(GbkText(c.relayAddress == "sim" ? simulator().baseUrl() + "relay/acc/" : c.relayAddress));

    EXPECT_EQ(sendReply(form, relay), c.outcome);

    // Comparing the raw bytes proves that the failed send left the input exactly as it was typed.
    EXPECT_EQ(form.input.bytes(), input);
    // An empty log means nothing reached the simulator, including in the over-long case, which is
    // refused before any request is made.
    EXPECT_TRUE(targets().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, UnsentTest,
    ::testing::Values(UnsentCase{"NeitherRadio", Mode::Neither, "sim", 2, SendOutcome::NothingToSend},
        // An empty input line sends nothing, whatever the English pane holds.
        UnsentCase{"EmptyInputOriginal", Mode::Original, "sim", 0, SendOutcome::NothingToSend},
        UnsentCase{"EmptyInputTranslation", Mode::Translation, "sim", 0, SendOutcome::NothingToSend},
        UnsentCase{"NoRelayAddressYet", Mode::Original, "", 2, SendOutcome::NotSent},
        // Port 1 on the loopback: nobody listens there.
        UnsentCase{"RelayUnreachable", Mode::Original, "http://127.0.0.1:1/relay/acc/", 2, SendOutcome::NotSent},
        // 9 bytes a character after "key=": past 2,047 bytes of path and query.
        UnsentCase{"UrlOverTheLengthLimit", Mode::Original, "sim", 230, SendOutcome::NotSent}),
    [](const ::testing::TestParamInfo<UnsentCase>& info) { return std::string(info.param.name); });

TEST_F(ReplySenderTest, LongestReplyUnderTheLimitIsSent)
{
    // "/relay/acc/send.asp?id=admin&key=" is 33 bytes: 223 characters make 2,040.
    std::string input;
    // Each character takes 9 bytes after "key=": 33 + 223 × 9 = 2,040. One more character would
    // make 2,049, which is past 2,047.
    for (int i = 0; i < 223; ++i)
        input += "\xC4\xE3";
    form.input = GbkText(input);
    EXPECT_EQ(sendReply(form, relay), SendOutcome::Sent);
}

} // namespace
} // namespace liaison::test
