// The whole road on the real program: an account looked up with the lookup
// button, a customer message polled into the chat log, a reply sent with
// Enter, and the day's log on disk after Esc.

#include "app/window/window_layout_table.h"
#include "e2e_fixture.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include <sys/stat.h>

namespace liaison::test {
namespace {

using namespace std::chrono_literals;

TEST_F(EndToEndTest, LookupPollReplyAndTheDaysLogOnDisk)
{
    // Send the typed text, and look up the account "e2e".
    rememberAccount(false);
    ASSERT_TRUE(launch()) << "the window did not appear";

    // Nothing is polled before a lookup.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(requestsTo(simulator, "/relay/").empty());

    // The account page is in front at start.
    ASSERT_TRUE(clickMiddleOf(window, "lookupButton"));
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    const long long lookedUp = requestsTo(simulator, "/user/e2e.txt").back().ms;
    simulator.customerSays("e2e", "Hello");

    // The first poll comes about six seconds after the lookup; the new
    // customer message is put in the pane, whose translation is requested.
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, "/relay/e2e/api.asp").empty(); }, 15s));
    const long long firstPoll = requestsTo(simulator, "/relay/e2e/api.asp").front().ms;
    EXPECT_GT(firstPoll - lookedUp, 4500);
    EXPECT_LT(firstPoll - lookedUp, 9000);
    const std::string translateHello = "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=%48%65%6C%6C%6F";
    EXPECT_TRUE(waitFor([&] { return !requestsTo(simulator, translateHello).empty(); }, 10s))
        << "the customer message was not translated";
    // Its sound goes through the sound module beside the program, which
    // the copied program opened a second after its window was up: a module
    // it cannot open is said in its log by now.
    EXPECT_EQ(TempProgramDir::readNative(dir.file("liaison.log")).find("the chat sounds are off"), std::string::npos)
        << TempProgramDir::readNative(dir.file("liaison.log"));

    // A reply typed in the input box (chat page) and sent with Enter. Keys go to whichever window has the focus when the
    // server sees them, and the program takes the click only when its UI
    // thread is free (it may still be restoring the window after the
    // customer message): type once it has the focus, and press Enter once
    // the whole text reached the translator, i.e. every key was handled.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(clickMiddleOf(window, "inputBox"));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window.id; }, 10s)) << "the window did not take the focus";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(typeText("ok thanks"));
    const std::string translateReply
        = "/translate_a/single?client=gtx&sl=zh-CN&tl=en&dt=t&q=%6F%6B%20%74%68%61%6E%6B%73";
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, translateReply).empty(); }, 15s))
        << "the typed reply did not reach the input box whole";
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, "/relay/e2e/send.asp").empty(); }, 10s));
    EXPECT_EQ(requestsTo(simulator, "/relay/e2e/send.asp").front().target,
        "/relay/e2e/send.asp?id=admin&key=%6F%6B%20%74%68%61%6E%6B%73");
    EXPECT_EQ(simulator.answer("e2e", "api.asp"), "[tobrin]ok thanks");

    // Let one more poll bring the reply into the log, then close with Esc.
    const std::size_t pollsSoFar = requestsTo(simulator, "/relay/e2e/api2.asp").size();
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/relay/e2e/api2.asp").size() > pollsSoFar; }, 10s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program->waitForExit(15s);
    ASSERT_TRUE(exitCode) << "the program did not end after Esc";
    EXPECT_EQ(*exitCode, 0);

    const std::string log = TempProgramDir::readNative(dir.file(todayLogName()));
    EXPECT_NE(log.find(utf8ToGbk("客： ").bytes()), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nHello\r\n\r\n"), std::string::npos);
    EXPECT_NE(log.find(utf8ToGbk("我： ").bytes()), std::string::npos);
    EXPECT_NE(log.find("\r\nok thanks\r\n\r\n"), std::string::npos);
}

bool requestBodyHas(const relaysim::RelaySimulator& simulator, const std::string& path, const std::string& part)
{
    for (const auto& request : requestsTo(simulator, path))
        if (request.body.find(part) != std::string::npos)
            return true;
    return false;
}

// Engines chosen on the account page's 翻译服务 group: DeepL first, Baidu
// second. DeepL answers "too many requests"; the reply is translated by
// Baidu all the same and the translation is sent.
TEST_F(EndToEndTest, EnginesSetOnTheAccountPageCarryAReplyPastARateLimit)
{
    const std::string base = simulator.baseUrl();
    const std::string server = "http://127.0.0.1:" + std::to_string(simulator.port());

    TempProgramDir::writeNative(dir.file("endpoints.ini"),
        "profile_base_url=" + base + "user/\ntranslation_host=127.0.0.1:" + std::to_string(simulator.port()) + "\n");
    // Send the translation, for the account "e2e". The engines' servers are
    // the simulator's (the group has no field for a server of DeepL's own).
    rememberAccount(true);
    TempProgramDir::writeNative(
        dir.file("translation.ini"), "deepl.url = " + server + "\nbaidu.url = " + server + "\n");

    const SpareKeys keys("谢");
    ASSERT_TRUE(keys.ok()) << "xmodmap could not map a spare key";
    ASSERT_TRUE(launch()) << "the window did not appear";
    std::this_thread::sleep_for(1s);

    // Inside the group its rows are 26 pixels apart from y 20: Google,
    // DeepL, Baidu, LibreTranslate. Ticks at x 12, fields from x 184.
    constexpr layout::Place kGroup = layout::placeInWindow("engineSettingsGroup");
    const auto group = [&](long x, long y) { return clickAt(window.x + kGroup.x + x, window.y + kGroup.y + y); };
    const auto row = [](int i) { return 20 + 26 * i + 11; };
    const auto typeInto = [&](long x, long y, const std::string& text) {
        return group(x, y) && waitFor([&] { return focusedWindow() == window.id; }, 5s) && typeText(text);
    };
    ASSERT_TRUE(group(30, row(1))); // DeepL on
    ASSERT_TRUE(group(30, row(2))); // Baidu on
    ASSERT_TRUE(group(30, row(0))); // Google off
    ASSERT_TRUE(typeInto(300, row(1), "relay-sim-deepl-key:fx"));
    ASSERT_TRUE(typeInto(250, row(2), "20260000000001"));
    ASSERT_TRUE(typeInto(400, row(2), "relay-sim-baidu-key"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(group(520, 126 + 13)); // 保存
    ASSERT_TRUE(waitFor(
        [&] {
            return TempProgramDir::readNative(dir.file("translation.ini")).find("engines = deepl, baidu\n")
                != std::string::npos;
        },
        10s))
        << TempProgramDir::readNative(dir.file("translation.ini"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("translation.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string saved = TempProgramDir::readNative(dir.file("translation.ini"));
    EXPECT_NE(saved.find("deepl.key = relay-sim-deepl-key:fx\n"), std::string::npos);
    EXPECT_NE(saved.find("baidu.key = relay-sim-baidu-key\n"), std::string::npos);

    // DeepL now refuses: too many requests, no Retry-After.
    simulator.setFault("/v2/translate", {.kind = relaysim::FaultKind::RateLimit});

    // Look the account up, then type the reply on the chat page (its tab
    // at (38, 10) in the tab control) and send it with Enter.
    ASSERT_TRUE(clickMiddleOf(window, "lookupButton"));
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    constexpr layout::Place kTabs = layout::placeInWindow("tabs");
    ASSERT_TRUE(clickAt(window.x + kTabs.x + 38, window.y + kTabs.y + 10));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(clickMiddleOf(window, "inputBox"));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window.id; }, 10s)) << "the window did not take the focus";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(typeText("谢谢"));
    // DeepL is asked first and refuses; Baidu answers the same request.
    ASSERT_TRUE(
        waitFor([&] { return requestBodyHas(simulator, "/api/trans/vip/translate", "q=%E8%B0%A2%E8%B0%A2&"); }, 15s))
        << "the whole reply never reached the second engine; DeepL was asked "
        << requestsTo(simulator, "/v2/translate").size() << " times";
    EXPECT_FALSE(requestsTo(simulator, "/v2/translate").empty());
    EXPECT_LT(requestsTo(simulator, "/v2/translate").front().ms,
        requestsTo(simulator, "/api/trans/vip/translate").front().ms);
    EXPECT_TRUE(requestsTo(simulator, "/translate_a/single").empty()) << "Google was left out";
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, "/relay/e2e/send.asp").empty(); }, 10s));
    EXPECT_EQ(simulator.answer("e2e", "api.asp"), "[tobrin]Thank you");

    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program->waitForExit(15s);
    ASSERT_TRUE(exitCode) << "the program did not end after Esc";
    EXPECT_EQ(*exitCode, 0);
}

// The operator corrects the English of a reply by keys and sends it; the
// same Chinese typed again comes back with the correction, the translator is
// not asked for it, and Enter sends the correction. The pair is on disk.
TEST_F(EndToEndTest, ACorrectedEnglishComesBackForTheSameChinese)
{
    rememberAccount(true);

    const SpareKeys keys("谢");
    ASSERT_TRUE(keys.ok()) << "xmodmap could not map a spare key";
    ASSERT_TRUE(launch()) << "the window did not appear";
    std::this_thread::sleep_for(1s);

    // The tab control is at (13, 44); the input at (3, 519) in it; the
    // English pane at (5, 281) in the translation panel at (527, 24).
    const auto inTabs = [&](long x, long y) { return clickAt(window.x + 13 + x, window.y + 44 + y); };
    const auto clickInput = [&] { return inTabs(3 + 400, 519 + 13); };
    const auto clickEnglish = [&] { return inTabs(527 + 5 + 190, 24 + 281 + 37); };
    const std::string thanks = "q=%E8%B0%A2%E8%B0%A2";
    const auto asksForThanks = [&] {
        std::size_t n = 0;
        for (const auto& request : requestsTo(simulator, "/translate_a/single?client=gtx&sl=zh-CN"))
            n += request.target.size() >= thanks.size()
                && request.target.compare(request.target.size() - thanks.size(), thanks.size(), thanks) == 0;
        return n;
    };
    const std::string corrected = "Many thanks, my friend";
    const std::string correctedSent = percentEncode(GbkText(corrected)).bytes();
    const auto sentCorrected = [&] {
        std::size_t n = 0;
        for (const auto& request : requestsTo(simulator, "/relay/e2e/send.asp"))
            n += request.target.find(correctedSent) != std::string::npos;
        return n;
    };

    ASSERT_TRUE(inTabs(328 + 53, 36 + 20)); // 检测与绑定
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    ASSERT_TRUE(inTabs(38, 10)); // 在线客服
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(clickInput());
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window.id; }, 10s)) << "the window did not take the focus";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(typeText("谢谢"));
    ASSERT_TRUE(waitFor([&] { return asksForThanks() == 1; }, 10s)) << "the reply was never translated";
    std::this_thread::sleep_for(500ms);

    // Correct the English by keys and send it from the pane.
    ASSERT_TRUE(clickEnglish());
    ASSERT_TRUE(pressKey("ctrl+a"));
    ASSERT_TRUE(typeText(corrected));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return sentCorrected() == 1; }, 10s)) << "the correction was not sent";
    std::this_thread::sleep_for(500ms); // the input is cleared

    // The same Chinese again: the correction, without the translator.
    ASSERT_TRUE(clickInput());
    ASSERT_TRUE(typeText("谢谢"));
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(asksForThanks(), 1u) << "the translator was asked again for a remembered reply";
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return sentCorrected() == 2; }, 10s)) << "Enter did not send the correction";

    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program->waitForExit(15s);
    ASSERT_TRUE(exitCode) << "the program did not end after Esc";
    EXPECT_EQ(*exitCode, 0);
    const std::string memory = TempProgramDir::readNative(dir.file("翻译记忆.txt"));
    EXPECT_EQ(memory.rfind("谢谢\t" + corrected + "\t", 0), 0u) << memory;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("翻译记忆.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Customers in other languages on the real program against the simulator's
// demo translator: each line is asked for from its language, the reply "谢谢"
// into the conversation's and sent in it.
class CustomerLanguageEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (IsSkipped())
            return;
        rememberAccount(true);
        keys = std::make_unique<SpareKeys>("谢");
        ASSERT_TRUE(keys->ok()) << "xmodmap could not map a spare key";
        ASSERT_TRUE(launch()) << "the window did not appear";
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(inTabs(328 + 53, 36 + 20)); // 检测与绑定
        ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/user/e2e.txt").size() == 2; }, 10s));
        ASSERT_TRUE(inTabs(38, 10)); // 在线客服
        std::this_thread::sleep_for(500ms);
    }

    bool inTabs(long x, long y) { return clickAt(window.x + 13 + x, window.y + 44 + y); }

    // The customer writes; true once the line was asked for from `from`
    // (empty: from any language).
    bool customerSays(const std::string& line, const std::string& from)
    {
        simulator.customerSays("e2e", line);
        const std::string query = "&tl=zh-CN&dt=t&q=" + percentEncoded(line);
        return waitFor(
            [&] {
                for (const auto& request : requestsTo(simulator, "/translate_a/single?client=gtx&sl="))
                    if (request.target.ends_with(query)
                        && (from.empty() || request.target.find("&sl=" + from + "&") != std::string::npos))
                        return true;
                return false;
            },
            20s);
    }

    // "谢谢" typed and sent with Enter; true once it was asked for in `into`
    // and `sent` went to the relay.
    bool replyThanks(const std::string& into, const std::string& sent)
    {
        std::this_thread::sleep_for(1500ms); // the window may still be coming back
        if (!inTabs(3 + 400, 519 + 13))
            return false;
        if (!waitFor([&] { return focusedWindow() == window.id; }, 10s))
            return false;
        std::this_thread::sleep_for(300ms);
        const std::size_t sendsBefore = requestsTo(simulator, "/relay/e2e/send.asp").size();
        if (!typeText("谢谢"))
            return false;
        const std::string asked = "/translate_a/single?client=gtx&sl=zh-CN&tl=" + into + "&dt=t&q=%E8%B0%A2%E8%B0%A2";
        if (!waitFor([&] { return !requestsTo(simulator, asked).empty(); }, 10s)) {
            ADD_FAILURE() << "not asked: " << asked << "\n" << requestList();
            return false;
        }
        std::this_thread::sleep_for(800ms); // and the back-translation
        if (!pressKey("Return"))
            return false;
        const std::string target = "/relay/e2e/send.asp?id=admin&key=" + percentEncoded(sent);
        const bool ok = waitFor(
            [&] {
                const auto sends = requestsTo(simulator, "/relay/e2e/send.asp");
                return sends.size() > sendsBefore && sends.back().target == target;
            },
            10s);
        if (!ok)
            ADD_FAILURE() << "not sent: " << target << "\n" << requestList();
        return ok;
    }

    std::string requestList() const
    {
        std::string list;
        for (const auto& request : simulator.requests())
            if (request.target.find("/api") == std::string::npos)
                list += request.target + "\n";
        return list;
    }

    std::unique_ptr<SpareKeys> keys;
};

TEST_F(CustomerLanguageEndToEndTest, SpanishAnsweredInSpanishOkKeepsItFrenchSwitches)
{
    // A short line may still be taken as English; the longer one is Spanish.
    ASSERT_TRUE(customerSays("¿Dónde está mi pedido?", ""));
    ASSERT_TRUE(customerSays("Hola, mi pedido todavía no ha llegado y ya pasaron dos semanas", "es"));
    ASSERT_TRUE(replyThanks("es", "Gracias")) << "the reply was not asked for and sent in Spanish";

    // A thumbs-up changes nothing: still Spanish.
    ASSERT_TRUE(customerSays("ok 👍", "es"));

    // Two French sentences: French from then on.
    ASSERT_TRUE(customerSays("Bonjour, je voudrais savoir où est ma commande.", "fr"));
    ASSERT_TRUE(customerSays("Merci de me répondre rapidement, s'il vous plaît.", "fr"));
    ASSERT_TRUE(replyThanks("fr", "Merci")) << "the reply was not asked for and sent in French";

    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program->waitForExit(15s);
    ASSERT_TRUE(exitCode) << "the program did not end after Esc";
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(TempProgramDir::readNative(dir.file("客户语言.ini")), "e2e\tfr\t\r\n");
}

TEST_F(CustomerLanguageEndToEndTest, ArabicAnsweredInArabic)
{
    // No number in it: numbers go to the translator as placeholders.
    const std::string line = "مرحبا، لم يصل طلبي بعد، أرجو المساعدة";
    ASSERT_TRUE(customerSays(line, "ar")) << requestList();
    ASSERT_TRUE(replyThanks("ar", "شكرا لك")) << "the reply was not asked for and sent in Arabic";

    // The window as the operator sees it, for a look (LIAISON_SHOT=file.png).
    if (const char* shot = std::getenv("LIAISON_SHOT")) {
        simulator.customerSays("e2e", "طلبي رقم 12345 من متجر Amazon لم يصل حتى الآن");
        std::this_thread::sleep_for(5s);
        ASSERT_TRUE(inTabs(3 + 400, 519 + 13));
        ASSERT_TRUE(typeText("谢谢"));
        std::this_thread::sleep_for(2500ms);
        EXPECT_TRUE(runCommand(std::string("import -window root ") + shot));
    }

    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program->waitForExit(15s);
    ASSERT_TRUE(exitCode) << "the program did not end after Esc";
    EXPECT_EQ(*exitCode, 0);
    // The day's log holds the line as it came, whatever its direction.
    const std::string log = TempProgramDir::readNative(dir.file(todayLogName()));
    EXPECT_NE(log.find(utf8ToGbk(line).bytes()), std::string::npos);
}

} // namespace
} // namespace liaison::test
