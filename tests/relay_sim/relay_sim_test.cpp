// The simulator is a test fixture and a demo for people: its own faults
// would hide the relay logic's, so its protocol is checked here.

#include "net/http_get.h"
#include "phrasebook.h"
#include "relay/account_lookup.h"
#include "support/simulator_fixture.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace liaison::test {
namespace {

class RelaySimTest : public ::testing::Test {
protected:
    // Resetting before each test clears answers, faults and the request log, so the request counts
    // checked later start from zero.
    void SetUp() override { simulator().reset(); }
    static std::string get(const std::string& path)
    {
        return httpFetch(GbkText(simulator().baseUrl() + path.substr(1))).body;
    }
    // Goes straight to the simulator's port with httplib, so the test can read the HTTP status
    // that get() discards.
    static httplib::Result post(const std::string& pathAndQuery, const std::string& body = "")
    {
        httplib::Client client("127.0.0.1", simulator().port());
        return client.Post(pathAndQuery, body, "text/plain");
    }
};

struct PhraseCase {
    std::string text;
    std::string source;
    std::string translated;
};

// Test names carry the case name, not the bytes of the case.
void PrintTo(const PhraseCase& c, std::ostream* os)
{
    *os << c.text;
}

// Checks the JSON shape the simulator answers in: the translation at [0][0][0], the original text
// at [0][0][1] and the source code at [2].
class PhrasebookTest : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(PhrasebookTest, AnswersInTheServicesShape)
{
    const PhraseCase& c = GetParam();
    const auto answer = nlohmann::json::parse(relaysim::translationAnswer(c.text, c.source));
    EXPECT_EQ(answer[0][0][0], c.translated);
    EXPECT_EQ(answer[0][0][1], c.text);
    EXPECT_EQ(answer[2], c.source);
}

// The second case shows that surrounding spaces and capitals still find the phrase. An unknown
// phrase comes back as "[untranslated] " followed by the text.
INSTANTIATE_TEST_SUITE_P(Phrases, PhrasebookTest,
    ::testing::Values(PhraseCase{"Hello!", "en", "你好"}, PhraseCase{"  where is my ORDER? ", "en", "我的订单在哪里"},
        PhraseCase{"谢谢", "zh-CN", "Thank you"}, PhraseCase{"请稍等。", "zh-CN", "Please wait a moment"},
        PhraseCase{"purple elephants", "en", "[untranslated] purple elephants"}));

struct LanguagePairCase {
    std::string text;
    std::string source; // any service's code, or "auto"
    std::string target;
    std::string translated;
    std::string detected; // what the free endpoint names as the source
};

void PrintTo(const LanguagePairCase& c, std::ostream* os)
{
    *os << c.source << ">" << c.target;
}

class PhrasebookLanguagesTest : public ::testing::TestWithParam<LanguagePairCase> {};

// The translated text must agree whether it comes from translatePhrase or from inside the JSON
// answer.
TEST_P(PhrasebookLanguagesTest, AnyLanguageIntoAnyOther)
{
    const LanguagePairCase& c = GetParam();
    EXPECT_EQ(relaysim::translatePhrase(c.text, c.source, c.target), c.translated);
    const auto answer = nlohmann::json::parse(relaysim::translationAnswer(c.text, c.source, c.target));
    EXPECT_EQ(answer[0][0][0], c.translated);
    EXPECT_EQ(answer[2], c.detected);
}

// Language codes are echoed as given, for example "ara" or "ZH". Only "auto" is replaced by a
// detected code, "ru" for the Cyrillic greeting.
INSTANTIATE_TEST_SUITE_P(Languages, PhrasebookLanguagesTest,
    ::testing::Values(LanguagePairCase{"¿Dónde está mi pedido?", "es", "zh-CN", "我的订单在哪里", "es"},
        LanguagePairCase{"请稍等", "zh-CN", "es", "Espere un momento, por favor", "zh-CN"},
        LanguagePairCase{"ЗДРАВСТВУЙТЕ!", "auto", "zh-CN", "你好", "ru"},
        LanguagePairCase{"谢谢", "zh", "ar", "شكرا لك", "zh"},
        LanguagePairCase{"أين طلبي؟", "ara", "zh", "我的订单在哪里", "ara"},
        LanguagePairCase{"ありがとう", "jp", "zh", "谢谢", "jp"},
        LanguagePairCase{"您的订单已发货", "ZH", "KO", "주문하신 상품이 발송되었습니다", "ZH"},
        LanguagePairCase{"Merci", "fr", "EN-US", "Thank you", "fr"},
        LanguagePairCase{"Hola", "es", "vi", "[untranslated] Hola", "es"}));

TEST_F(RelaySimTest, ProfileIsSixteenGbkLinesLeadingBackToTheRelay)
{
    const TextList profile = splitProfile(get("/user/abc.txt"));
    ASSERT_EQ(profile.size(), 16u);
    // The third profile line must send clients back to the simulator's own relay pages.
    EXPECT_EQ(profile[2].bytes(), simulator().baseUrl() + "relay/");
    EXPECT_EQ(profile[4].bytes(), "\xCF\xDF\xC2\xB7\xD5\xFD\xB3\xA3"); // 线路正常
}

// Customer text posted to the chat page appears on api2.asp, and an operator reply sent through
// send.asp appears on api.asp. Each appears with a "[tobrin]" prefix.
TEST_F(RelaySimTest, CustomerPageAndReplyTravelThroughTheRelayPages)
{
    EXPECT_EQ(get("/relay/abc/api2.asp"), "");
    ASSERT_TRUE(post("/chat/abc/say", "Hello"));
    EXPECT_EQ(get("/relay/abc/api2.asp"), "[tobrin]Hello");

    get("/relay/abc/send.asp?id=admin&key=%E4%BD%A0%20");
    EXPECT_EQ(get("/relay/abc/api.asp"), "[tobrin]\xE4\xBD\xA0 ");
    const auto conversation = nlohmann::json::parse(get("/chat/abc/conversation"));
    EXPECT_EQ(conversation, nlohmann::json::parse(R"([{"customer":true,"text":"Hello"},
                                                      {"customer":false,"text":"你 "}])"));
    // Another account's pages are untouched.
    EXPECT_EQ(get("/relay/other/api.asp"), "");
}

TEST_F(RelaySimTest, ControlInterfaceSetsAnswersFaultsAndListsRequests)
{
    ASSERT_EQ(post("/control/answer?account=abc&page=api.asp", "[tobrin]raw \xFF")->status, 200);
    EXPECT_EQ(get("/relay/abc/api.asp"), "[tobrin]raw \xFF");

    ASSERT_EQ(post("/control/fault?path=/relay/abc/api.asp&kind=status&status=503")->status, 200);
    EXPECT_EQ(httpFetch(GbkText(simulator().baseUrl() + "relay/abc/api.asp")).status, 503);
    // Setting a new fault for the same path replaces the 503. The no-marker fault serves the
    // answer with its "[tobrin]" prefix removed.
    ASSERT_EQ(post("/control/fault?path=/relay/abc/api.asp&kind=no-marker")->status, 200);
    EXPECT_EQ(get("/relay/abc/api.asp"), "raw \xFF");
    ASSERT_EQ(post("/control/fault?path=/relay/abc/api.asp&kind=huge&mb=3")->status, 200);
    // mb=3 gives 3 * 1024 * 1024 = 3,145,728 bytes.
    EXPECT_EQ(get("/relay/abc/api.asp").size(), 3u * 1024 * 1024);
    // An unknown fault kind is rejected with 400.
    EXPECT_EQ(post("/control/fault?path=/x&kind=bogus")->status, 400);

    const auto requests
        = nlohmann::json::parse(httplib::Client("127.0.0.1", simulator().port()).Get("/control/requests")->body);
    ASSERT_EQ(requests.size(), 4u); // control requests are not listed
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["target"], "/relay/abc/api.asp");

    ASSERT_EQ(post("/control/reset")->status, 200);
    // After reset, the set answer is gone and the page is empty again.
    EXPECT_EQ(get("/relay/abc/api.asp"), "");
    // The only request recorded after the reset is the GET on the line above.
    EXPECT_EQ(simulator().requests().size(), 1u);
}

} // namespace
} // namespace liaison::test
