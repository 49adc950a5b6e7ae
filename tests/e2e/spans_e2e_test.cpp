// The customer's data on the real program against the local relay
// simulator: an order number, an email and a phone number typed into a
// reply never reach the translator and reach the customer exactly; a
// translator that loses one gets nothing sent; a glossary term goes out
// as its fixed English.

#include "app/window/window_layout_table.h"
#include "e2e_fixture.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace liaison::test {
namespace {

constexpr layout::Place kTabs = layout::placeInWindow("tabs");

using namespace std::chrono_literals;

const std::string kReply = "您的订单 8841-2291-7730 已发货，请查收邮件 anna.k@example.org 或致电 +1 415 555 0134";
const std::vector<std::string> kSpans = {"8841-2291-7730", "anna.k@example.org", "+1 415 555 0134"};

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// What the translator was asked for from Chinese, decoded.
std::vector<std::string> chineseAsked(const relaysim::RelaySimulator& simulator)
{
    std::vector<std::string> asked;
    for (const auto& request : simulator.requests()) {
        const std::size_t q = request.target.find("&q=");
        if (request.target.find("/translate_a/single") == 0 && request.target.find("sl=zh-CN") != std::string::npos
            && q != std::string::npos)
            asked.push_back(percentDecoded(request.target.substr(q + 3)));
    }
    return asked;
}

std::size_t sendCount(const relaysim::RelaySimulator& simulator)
{
    std::size_t count = 0;
    for (const auto& request : simulator.requests())
        count += request.target.find("/relay/e2e/send.asp") == 0 ? 1 : 0;
    return count;
}

using SpansEndToEndTest = EndToEndTest;

TEST_F(SpansEndToEndTest, TheTranslatorNeverSeesTheCustomersDataAndTheCustomerGetsItExactly)
{
    rememberAccount(true);
    TempProgramDir::writeNative(dir.file("术语表.txt"), "# 术语表\n小米手环8\tMi Band 8\n");
    const SpareKeys keys(kReply + "小米手环");
    ASSERT_TRUE(keys.ok()) << "xmodmap could not map the spare keys";
    ASSERT_TRUE(launch()) << "the window did not appear";
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(clickMiddleOf(window, "lookupButton"));
    ASSERT_TRUE(waitFor([&] { return sendCount(simulator) == 0 && !simulator.requests().empty(); }, 10s));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(clickAt(window.x + kTabs.x + 40, window.y + kTabs.y + 10));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(clickMiddleOf(window, "inputBox"));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window.id; }, 10s));

    // 1. The reply with an order number, an email and a phone number.
    ASSERT_TRUE(typeText(kReply));
    ASSERT_TRUE(waitFor([&] { return !chineseAsked(simulator).empty(); }, 10s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return sendCount(simulator) == 1; }, 10s)) << "nothing was sent";
    const std::string sent = simulator.answer("e2e", "api.asp");
    for (const std::string& span : kSpans)
        EXPECT_NE(sent.find(span), std::string::npos) << span << " not sent exactly: " << sent;
    for (const std::string& asked : chineseAsked(simulator))
        for (const std::string& part : {"8841", "anna.k", "example.org", "0134"})
            EXPECT_EQ(asked.find(part), std::string::npos) << "the translator was sent " << asked;

    // 2. A glossary term goes out as its fixed English, and is not asked for.
    std::this_thread::sleep_for(1s); // the input is emptied once the relay answered
    ASSERT_TRUE(typeText("小米手环8 已发货"));
    ASSERT_TRUE(waitFor([&] { return chineseAsked(simulator).back().find("已发货") != std::string::npos; }, 10s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return sendCount(simulator) == 2; }, 10s)) << "nothing was sent";
    EXPECT_NE(simulator.answer("e2e", "api.asp").find("Mi Band 8"), std::string::npos)
        << simulator.answer("e2e", "api.asp");
    EXPECT_EQ(chineseAsked(simulator).back().find(gbkToUtf8(utf8ToGbk("小米手环8"))), std::string::npos);

    // 3. A translator that drops the last placeholder: the reply is refused
    // and nothing is sent, however often Enter is pressed. (Another order
    // number: the reply above is in the engines' cache.)
    simulator.setMangling(relaysim::Mangling::Drop);
    std::this_thread::sleep_for(1s);
    const std::size_t asksBefore = chineseAsked(simulator).size();
    ASSERT_TRUE(typeText("您的订单 8841-2291-7731 已发货，请查收邮件 anna.k@example.org 或致电 +1 415 555 0134"));
    ASSERT_TRUE(waitFor([&] { return chineseAsked(simulator).size() > asksBefore; }, 10s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Return"));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(pressKey("Return"));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(sendCount(simulator), 2u) << "a damaged reply was sent: " << simulator.answer("e2e", "api.asp");
    EXPECT_NE(TempProgramDir::readNative(dir.file("liaison.log")).find("answer refused"), std::string::npos);
}

} // namespace
} // namespace liaison::test
