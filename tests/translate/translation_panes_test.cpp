// The pane chains, in process: a recorder stands in for the window and runs
// the handler of a pane inside each write, as the edit boxes do.

#include "support/test_support.h"
#include "text/codepage.h"
#include "translate/translation_client.h"
#include "translate/translation_panes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

using namespace liaison;
using liaison::test::LoopbackServer;

namespace {

// What the fake translator was asked: source language and decoded text.
using Ask = std::pair<std::string, std::string>;

class PaneRecorder : public PaneAccess {
public:
    GbkText paneText(Pane pane) override { return m_texts[pane]; }

    void setPaneText(Pane pane, const GbkText& text) override
    {
        m_texts[pane] = text;
        writes.push_back(pane);
        switch (pane) {
        case Pane::CustomerOriginal: onCustomerOriginalChanged(*this, service); break;
        case Pane::Input: onInputChanged(*this, service); break;
        case Pane::MyTranslation: onMyTranslationChanged(*this, service); break;
        case Pane::CustomerTranslation:
        case Pane::BackTranslation: break;
        }
    }

    std::string utf8(Pane pane) { return gbkToUtf8(m_texts[pane]); }

    std::vector<Pane> writes;
    TranslationService service;

private:
    std::map<Pane, GbkText> m_texts;
};

// Answers "[<target language>]" + the text, as one segment.
class FakeTranslator {
public:
    FakeTranslator()
    {
        server.handle("/translate_a/single", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string q = req.get_param_value("q");
            {
                std::lock_guard lock(m_mutex);
                m_asks.emplace_back(req.get_param_value("sl"), q);
            }
            const nlohmann::json answer = {{{"[" + req.get_param_value("tl") + "]" + q, q, nullptr, nullptr, 1}},
                                           nullptr,
                                           req.get_param_value("sl")};
            res.set_content(answer.dump(), "application/json");
        });
    }
    // A service copied from here stays pointed at this server's port, which
    // is closed once it is gone: a later request fails instead of reaching
    // anything else.
    TranslationService service() const { return {"127.0.0.1:" + std::to_string(server.port()), nullptr}; }

    std::vector<Ask> asks()
    {
        std::lock_guard lock(m_mutex);
        return m_asks;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_asks.clear();
    }

    LoopbackServer server;

private:
    std::mutex m_mutex;
    std::vector<Ask> m_asks;
};

struct Write {
    Pane pane;
    const char* text; // UTF-8
};

struct ChainCase {
    const char* name;
    std::vector<Write> before; // not counted
    std::vector<Write> writes;
    std::vector<Ask> expectedAsks;
};

// Test names in CTest show the case name, not its bytes.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class PaneChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(PaneChainTest, EachWriteTranslatesWholeTextsInOrder)
{
    const ChainCase& c = GetParam();
    FakeTranslator translator;
    PaneRecorder panes;
    panes.service = translator.service();
    for (const Write& w : c.before)
        panes.setPaneText(w.pane, gbk(w.text));
    translator.clear();

    for (const Write& w : c.writes)
        panes.setPaneText(w.pane, gbk(w.text));
    EXPECT_EQ(translator.asks(), c.expectedAsks);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, PaneChainTest,
    ::testing::Values(
        ChainCase{"TypingTwoCharacters",
                  {},
                  {{Pane::Input, "你"}, {Pane::Input, "你好"}},
                  {{"zh-CN", "你"}, {"en", "[en]你"}, {"zh-CN", "你好"}, {"en", "[en]你好"}}},
        ChainCase{"ClearingTheInput",
                  {{Pane::Input, "你好"}},
                  {{Pane::Input, ""}},
                  {{"zh-CN", ""}, {"en", "[en]"}}},
        ChainCase{"SameCustomerMessageTwice",
                  {},
                  {{Pane::CustomerOriginal, "Hello"}, {Pane::CustomerOriginal, "Hello"}},
                  {{"en", "Hello"}, {"en", "Hello"}}},
        ChainCase{"EditingMyTranslationByHand",
                  {{Pane::Input, "你"}},
                  {{Pane::MyTranslation, "Hi & bye"}},
                  {{"en", "Hi & bye"}}},
        ChainCase{"TargetPanesHaveNoHandler",
                  {},
                  {{Pane::CustomerTranslation, "x"}, {Pane::BackTranslation, "y"}},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaneChainTest, InputChainFillsBothLowerPanes)
{
    FakeTranslator translator;
    PaneRecorder panes;
    panes.service = translator.service();
    panes.setPaneText(Pane::Input, "你好"_gbk);
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "[en]你好");
    EXPECT_EQ(panes.utf8(Pane::BackTranslation), "[zh-CN][en]你好");
    EXPECT_EQ(panes.writes, (std::vector<Pane>{Pane::Input, Pane::MyTranslation, Pane::BackTranslation}));
}

TEST(PaneChainTest, ServiceDownEmptiesTheTargetPanes)
{
    PaneRecorder panes;
    {
        FakeTranslator translator;
        panes.service = translator.service();
        panes.setPaneText(Pane::Input, "你"_gbk);
        panes.setPaneText(Pane::CustomerOriginal, "Hi"_gbk);
        ASSERT_FALSE(panes.utf8(Pane::BackTranslation).empty());
        ASSERT_FALSE(panes.utf8(Pane::CustomerTranslation).empty());
    } // the translator stops here; its port is closed from now on

    panes.setPaneText(Pane::Input, "你好"_gbk);
    panes.setPaneText(Pane::CustomerOriginal, "Hello"_gbk);
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "");
    EXPECT_EQ(panes.utf8(Pane::BackTranslation), "");
    EXPECT_EQ(panes.utf8(Pane::CustomerTranslation), "");
    EXPECT_EQ(panes.utf8(Pane::CustomerOriginal), "Hello");
}

} // namespace
