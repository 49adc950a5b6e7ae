/*
 * Tests lookUpAccount, which fetches "<base>user/<name>.txt" and accepts a profile only when
 * splitProfile gives exactly 16 lines. A usable profile fills the account page in a fixed order
 * and sets the relay address; an unusable one shows one message and retries with the account
 * "test". The fixture resets the shared simulator for each test, records page calls as strings and
 * lists the request targets, so the order of fetches can be checked. A successful lookup fetches
 * the profile twice, and the last test shows the second fetch must be usable as well before the
 * page and relay are filled.
 */
#include "recorders.h"
#include "relay/account_lookup.h"
#include "support/simulator_fixture.h"
#include "support/test_support.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <atomic>

namespace liaison::test {
namespace {

using relaysim::Fault;
using relaysim::FaultKind;

const std::string kFallbackMessage = "\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xD0\xBB\xBB\xD6\xC1"
                                     "\xB2\xE2\xCA\xD4\xD5\xCB\xBA\xC5"; // 连接失败，切换至测试账号

// Builds numbered lines, e.g. lines(2) is "line1\r\nline2\r\n"; a count of 0 gives an empty
// string.
std::string lines(int count, const std::string& ending = "\r\n")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line" + std::to_string(i) + ending;
    return text;
}

// --- Which bodies are usable profiles ---

struct ProfileCase {
    const char* name;
    std::string body;
    bool usable;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileShapeTest : public ::testing::TestWithParam<ProfileCase> {};

// splitProfile gives 16 lines for a usable body and an empty list for any other.
TEST_P(ProfileShapeTest, UsableOnlyAtExactlySixteenCrLfLines)
{
    const TextList profile = splitProfile(GetParam().body);
    EXPECT_EQ(profile.size(), GetParam().usable ? 16u : 0u);
}

// The second case drops the last two bytes, the final CRLF; an extra empty line, 15 or 17 lines,
// LF-only endings, an empty body and an HTML page are all unusable.
INSTANTIATE_TEST_SUITE_P(Bodies, ProfileShapeTest,
    ::testing::Values(ProfileCase{"SixteenWithFinalCrLf", lines(16), true},
        ProfileCase{"SixteenWithoutFinalCrLf", lines(16).substr(0, lines(16).size() - 2), true},
        ProfileCase{"SixteenAndAnEmptyLine", lines(16) + "\r\n", false}, ProfileCase{"Fifteen", lines(15), false},
        ProfileCase{"Seventeen", lines(17), false}, ProfileCase{"SixteenEndedByLfAlone", lines(16, "\n"), false},
        ProfileCase{"Empty", "", false},
        ProfileCase{"ErrorPage", "<html><body><h1>404 Not Found</h1></body></html>", false},
        // The body ends at a NUL, however many lines follow.
        ProfileCase{"NulCutsTheText", lines(8) + std::string(1, '\0') + lines(8), false}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// --- The lookup against the simulator's profile server ---

class AccountLookupTest : public ::testing::Test {
protected:
    // The simulator is shared by all tests, so faults and recorded requests from an earlier test
    // are cleared first.
    void SetUp() override { simulator().reset(); }

    // The context holds the fixture's page, messages and relay, so each test checks the lookup's
    // effects on those members afterwards.
    void lookUp(const std::string& account)
    {
        page.account = GbkText(account);
        LookupContext context{page, messages, relay, simulator().baseUrl() + "user/"};
        lookUpAccount(context);
    }
    std::string relayPrefix() const { return simulator().baseUrl() + "relay/"; }
    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        for (const auto& request : simulator().requests())
            targets.push_back(request.target);
        return targets;
    }
    // A Body fault makes the simulator serve `body` as the profile of `account`.
    void profileAnswers(const std::string& account, std::string body)
    {
        Fault answer = fault(FaultKind::Body);
        answer.body = std::move(body);
        simulator().setFault("/user/" + account + ".txt", answer);
    }

    RecordingAccountPage page;
    RecordingMessages messages;
    RelayAddress relay;
};

// The link is the relay prefix plus the account and "/"; the timer and page selection come last,
// and the same profile is fetched twice.
TEST_F(AccountLookupTest, UsableProfileFillsThePageInOrderAndSetsTheRelay)
{
    lookUp("abc");

    const std::string link = relayPrefix() + "abc/";
    const std::vector<std::string> expected{
        "account:abc",
        "link:" + link,
        "note:" + utf8ToGbk("本地模拟账号 abc").bytes(),
        "status:" + utf8ToGbk("线路正常").bytes(),
        "timer:3000",
        "page:0",
    };
    EXPECT_EQ(page.events, expected);
    EXPECT_EQ(relay.get().bytes(), link);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(requestTargets(), (std::vector<std::string>{"/user/abc.txt", "/user/abc.txt"}));
}

// A 404 makes the profile unusable, so the second request goes to the test account's profile.
TEST_F(AccountLookupTest, UnusableProfileFallsBackToTestWithOneMessage)
{
    simulator().setFault("/user/abc.txt", fault(FaultKind::Status, 404));

    lookUp("abc");

    EXPECT_EQ(messages.shown, std::vector<std::string>{kFallbackMessage});
    EXPECT_EQ(page.events.front(), "account:test");
    EXPECT_EQ(relay.get().bytes(), relayPrefix() + "test/");
    EXPECT_EQ(requestTargets(), (std::vector<std::string>{"/user/abc.txt", "/user/test.txt"}));
}

TEST_F(AccountLookupTest, NeitherProfileUsableChangesOnlyTheAccountBox)
{
    // The relay is preset so that it is visible nothing overwrote it.
    relay.set(GbkText("http://127.0.0.1:1/relay/before/"));
    profileAnswers("abc", lines(15));
    simulator().setFault("/user/test.txt", fault(FaultKind::Garbage));

    lookUp("abc");

    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(page.events, std::vector<std::string>{"account:test"});
    EXPECT_EQ(relay.get().bytes(), "http://127.0.0.1:1/relay/before/");
}

TEST_F(AccountLookupTest, EmptyNoteAndStatusLinesAreStillUsable)
{
    std::string body = "one\r\ntwo\r\n" + relayPrefix() + "\r\n\r\n\r\n";
    for (int i = 6; i <= 16; ++i)
        body += "x\r\n";
    profileAnswers("abc", body);

    lookUp("abc");

    EXPECT_EQ(page.events,
        (std::vector<std::string>{
            "account:abc", "link:" + relayPrefix() + "abc/", "note:", "status:", "timer:3000", "page:0"}));
}

// Names go into URLs percent-encoded as UTF-8, unreserved ASCII as it is.
struct NameCase {
    const char* name;
    std::string accountGbk;
    std::string inUrl;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

// Combines the lookup fixture with a parameter, so each name case runs against a freshly reset
// simulator.
class AccountNameTest : public AccountLookupTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AccountNameTest, NameIsEncodedTheSameInProfileUrlAndRelayAddress)
{
    lookUp(GetParam().accountGbk);

    EXPECT_TRUE(messages.shown.empty()) << "the simulator serves every name";
    ASSERT_FALSE(requestTargets().empty());
    EXPECT_EQ(requestTargets().front(), "/user/" + GetParam().inUrl + ".txt");
    EXPECT_EQ(relay.get().bytes(), relayPrefix() + GetParam().inUrl + "/");
    // The box keeps the GBK bytes while the URLs carry percent-encoded UTF-8.
    EXPECT_EQ(page.account.bytes(), GetParam().accountGbk); // the box keeps the name as typed
}

// Unreserved ASCII passes unchanged, a space and "#" become %20 and %23, and the GBK name is
// re-encoded as UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Names, AccountNameTest,
    ::testing::Values(NameCase{"PlainAscii", "Shop-01._~x", "Shop-01._~x"},
        NameCase{"SpaceAndHash", "a b#c", "a%20b%23c"}, NameCase{"Chinese", "\xC4\xE3\xBA\xC3", "%E4%BD%A0%E5%A5%BD"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(AccountLookupRefetchTest, ProfileThatBreaksOnTheSecondFetchChangesOnlyTheAccountBox)
{
    // A server of its own lets the handler answer differently per fetch: 16 lines the first time,
    // 3 the second.
    LoopbackServer server;
    // Atomic because the handler runs on the server's thread while the test reads the count.
    std::atomic<int> fetches{0};
    server.handle("/user/abc.txt", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(++fetches == 1 ? lines(16) : lines(3), "text/plain");
    });
    RecordingAccountPage page;
    page.account = GbkText("abc");
    RecordingMessages messages;
    RelayAddress relay;
    LookupContext context{page, messages, relay, server.baseUrl() + "/user/"};

    lookUpAccount(context);

    EXPECT_EQ(fetches.load(), 2);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(page.events, std::vector<std::string>{"account:abc"});
    EXPECT_TRUE(relay.get().empty());
}

} // namespace
} // namespace liaison::test
