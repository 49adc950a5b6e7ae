// Characters beyond GBK on the whole road of the real program: a customer
// line in three scripts with an emoji reaches the translator, the panes and
// the day's log whole, and a reply with an emoji is sent with it.

#include "e2e_fixture.h"
#include "text/codepage.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace liaison::test {
namespace {

using namespace std::chrono_literals;

bool anyRequestEndsWith(const relaysim::RelaySimulator& simulator, const std::string& start, const std::string& end)
{
    for (const auto& request : requestsTo(simulator, start))
        if (request.target.ends_with(end))
            return true;
    return false;
}

// GB18030 bytes as UTF-8, read with ICU's own converter (not the
// program's); a byte that is no GB18030 shows as U+FFFD.
std::string gb18030ToUtf8(const std::string& bytes)
{
    UErrorCode e = U_ZERO_ERROR;
    std::string out(bytes.size() * 2 + 16, '\0');
    const int32_t n = ucnv_convert("UTF-8", "gb18030", out.data(), static_cast<int32_t>(out.size()), bytes.data(),
        static_cast<int32_t>(bytes.size()), &e);
    if (U_FAILURE(e))
        return "(not convertible)";
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The text of a box as the clipboard gets it from Ctrl+A, Ctrl+C.
std::string boxText(const WindowGeometry& window, const char* role)
{
    runCommand("xclip -selection clipboard -i /dev/null");
    if (!clickMiddleOf(window, role))
        return "(no click)";
    std::this_thread::sleep_for(300ms);
    pressKey("ctrl+a");
    pressKey("ctrl+c");
    std::string text;
    waitFor([&] { return !(text = commandOutput("xclip -selection clipboard -o 2>/dev/null")).empty(); }, 5s);
    return text;
}

using ScriptsEndToEndTest = EndToEndTest;

TEST_F(ScriptsEndToEndTest, EmojiHangulAndArabicPassEveryBorder)
{
    rememberAccount(false);
    const SpareKeys keys("谢😊");
    ASSERT_TRUE(keys.ok()) << "xmodmap could not map a spare key";
    ASSERT_TRUE(launch()) << "the window did not appear";
    std::this_thread::sleep_for(1s);

    ASSERT_TRUE(clickMiddleOf(window, "lookupButton"));
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    const std::string line = "Thanks 👍 감사합니다 شكرا café";
    simulator.customerSays("e2e", line);

    ASSERT_TRUE(waitFor(
        [&] { return anyRequestEndsWith(simulator, "/translate_a/single", "&q=" + percentEncoded(line)); }, 20s))
        << "the translator was not asked for the whole line";
    std::this_thread::sleep_for(1500ms); // the window is restored after a customer message

    EXPECT_EQ(boxText(window, "customerOriginalBox"), line);
    const std::string logBox = boxText(window, "chatLogBox");
    EXPECT_NE(logBox.find("\n" + line + "\n"), std::string::npos) << logBox;
    if (const char* shot = std::getenv("LIAISON_E2E_SCREENSHOT"))
        runCommand("import -window root '" + std::string(shot) + "'");

    // A reply with an emoji, sent as it was typed.
    const std::string reply = "谢谢😊";
    ASSERT_TRUE(clickMiddleOf(window, "inputBox"));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window.id; }, 10s)) << "the window did not take the focus";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(typeText(reply));
    ASSERT_TRUE(waitFor(
        [&] { return anyRequestEndsWith(simulator, "/translate_a/single", "&q=" + percentEncoded(reply)); }, 15s))
        << "the typed reply did not reach the translator whole";
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, "/relay/e2e/send.asp").empty(); }, 10s));
    EXPECT_EQ(requestsTo(simulator, "/relay/e2e/send.asp").front().target,
        "/relay/e2e/send.asp?id=admin&key=" + percentEncoded(reply));
    EXPECT_EQ(simulator.answer("e2e", "api.asp"), "[tobrin]" + reply);

    // One more poll brings the reply into the log; then Esc.
    const std::size_t pollsSoFar = requestsTo(simulator, "/relay/e2e/api2.asp").size();
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/relay/e2e/api2.asp").size() > pollsSoFar; }, 10s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program->waitForExit(15s);
    ASSERT_TRUE(exitCode) << "the program did not end after Esc";
    EXPECT_EQ(*exitCode, 0);

    // The day's file, read as GB18030: the customer's entry holds exactly
    // the line, the operator's the reply, and nothing is lost anywhere.
    const std::string log = gb18030ToUtf8(TempProgramDir::readNative(dir.file(todayLogName())));
    EXPECT_EQ(log.find("\xEF\xBF\xBD"), std::string::npos) << log;
    EXPECT_EQ(log.find('?'), std::string::npos) << log;
    const std::size_t customer = log.find("客： ");
    ASSERT_NE(customer, std::string::npos) << log;
    const std::size_t start = log.find("\r\n", customer) + 2;
    EXPECT_EQ(log.substr(start, log.find("\r\n\r\n", start) - start), line);
    EXPECT_NE(log.find("我： "), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n" + reply + "\r\n\r\n"), std::string::npos) << log;
}

} // namespace
} // namespace liaison::test
