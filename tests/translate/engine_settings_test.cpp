// translation.ini into engines: the keys, the order, what is left out, and
// where the Google web interface is reached without the file.

#include "support/temp_program_dir.h"
#include "support/test_support.h"
#include "text/codepage.h"
#include "translate/engine_kinds.h"
#include "translate/engine_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace liaison;
using liaison::test::RawHttpServer;

namespace {

// Converts each GBK engine name of the chain to UTF-8 so the cases below can list the expected
// names as plain literals.
std::vector<std::string> namesOf(const EngineChain& chain)
{
    std::vector<std::string> names;
    for (const GbkText& name : chain.engineNames())
        names.push_back(gbkToUtf8(name));
    return names;
}

TEST(EngineSettingsTest, ReadsEveryKey)
{
    // The text checks the parser's tolerance. A line starting with '#' is ignored, so the
    // commented-out engines line does not win. Leading spaces, spaces around commas and a trailing
    // CR are trimmed. A value is cut at the first '=' only. A line without '=' and an unknown key
    // are skipped.
    const EngineSettings s = parseEngineSettings("\xEF\xBB\xBF"
                                                 "# engines = google\n"
                                                 " engines = deepl , baidu,libretranslate,google \r\n"
                                                 "proxy = socks5h://127.0.0.1:1080\n"
                                                 "google.host = 127.0.0.1:9\n"
                                                 "libretranslate.url = https://lt.example.org/\n"
                                                 "libretranslate.key = lk\n"
                                                 "libretranslate.chinese = zh-Hans\n"
                                                 "deepl.key = dk:fx\n"
                                                 "deepl.url = http://127.0.0.1:8\n"
                                                 "baidu.appid = 2015\n"
                                                 "baidu.key = bk=with=equals\n"
                                                 "baidu.url = http://127.0.0.1:7\n"
                                                 "not a line\n"
                                                 "unknown = x\n",
        "endpoints-host");
    // The order is exactly as listed, not alphabetical and not with google moved first.
    EXPECT_EQ(s.order, (std::vector<std::string>{"deepl", "baidu", "libretranslate", "google"}));
    EXPECT_EQ(s.proxy, "socks5h://127.0.0.1:1080");
    EXPECT_EQ(s.googleHost, "127.0.0.1:9");
    EXPECT_EQ(s.libreTranslate.baseUrl, "https://lt.example.org/");
    EXPECT_EQ(s.libreTranslate.key, "lk");
    EXPECT_EQ(s.libreTranslate.chineseCode, "zh-Hans");
    EXPECT_EQ(s.deepl.key, "dk:fx");
    EXPECT_EQ(s.deepl.baseUrl, "http://127.0.0.1:8");
    EXPECT_EQ(s.baidu.appid, "2015");
    // Shows the split at the first '=': the later two stay in the value.
    EXPECT_EQ(s.baidu.key, "bk=with=equals");
    EXPECT_EQ(s.baidu.baseUrl, "http://127.0.0.1:7");
}

// One row of the chain table: a test-name suffix, the file text and the UTF-8 engine names
// expected in order.
struct ChainCase {
    const char* name;
    const char* ini;
    std::vector<std::string> expectedEngines;
};

// gtest calls this to print a failing parameter, so a failure shows the case name rather than the
// struct's raw bytes.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineChainFromSettingsTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(EngineChainFromSettingsTest, NamesTheEnginesInOrder)
{
    // An empty endpoints host is passed because these cases only check names and order; nothing is
    // sent.
    const auto chain = makeEngineChain(parseEngineSettings(GetParam().ini, ""));
    EXPECT_EQ(namesOf(*chain), GetParam().expectedEngines);
}

// The lambda makes each case name the test's suffix, so the names must be unique and valid
// identifiers. The cases show that an engine missing its key, appid or url is dropped, that an
// unknown name such as bing is dropped, and that google is added only when nothing else is left.
INSTANTIATE_TEST_SUITE_P(Files, EngineChainFromSettingsTest,
    ::testing::Values(ChainCase{"NoFile", "", {"Google"}},
        ChainCase{"AllFour",
            "engines=baidu,deepl,libretranslate,google\nbaidu.appid=a\nbaidu.key=k\ndeepl.key=k\n"
            "libretranslate.url=http://127.0.0.1:1\n",
            {"百度", "DeepL", "LibreTranslate", "Google"}},
        ChainCase{"KeylessEnginesLeftOut", "engines=deepl,baidu,libretranslate,google\nbaidu.appid=a\n", {"Google"}},
        ChainCase{"NothingUsableFallsBackToGoogle", "engines=deepl,bing\n", {"Google"}},
        ChainCase{"GoogleNeedNotBeListed", "engines=deepl\ndeepl.key=k\n", {"DeepL"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The path does not exist, so the defaults apply. Google's base then comes from the given loopback
// host, which serviceBaseUrl turns into plain http that the fake server can answer.
TEST(EngineSettingsFileTest, WithoutTheFileGoogleAnswersAtTheEndpointsHostOverPlainHttp)
{
    RawHttpServer server(RawHttpServer::answer(200, R"([[["你好","hello"]]])"));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    const auto chain = makeEngineChain(readEngineSettings("/nonexistent/translation.ini", host));
    const TranslationResult result = chain->translate("hello"_gbk, TranslationDirection::EnglishToChinese, nullptr);
    EXPECT_EQ(result.text, "你好"_gbk);
    EXPECT_EQ(result.engine, GbkText("Google"));
    // Exactly one request proves the answer came from this server and was not retried.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(EngineSettingsFileTest, TheProxyReachesEveryEngine)
{
    // A proxy nobody listens at: every engine fails rather than go direct.
    RawHttpServer server(RawHttpServer::answer(200, "{}"));
    // The server's own base URL is also the google host. An explicit http scheme is kept, so all
    // four engines aim at this one server.
    const std::string base = server.baseUrl();
    const auto chain = makeEngineChain(
        parseEngineSettings("engines=libretranslate,deepl,baidu,google\nproxy=http://127.0.0.1:1\nlibretranslate.url="
                + base + "\ndeepl.key=k\ndeepl.url=" + base + "\nbaidu.appid=a\nbaidu.key=k\nbaidu.url=" + base,
            base));
    const TranslationResult result = chain->translate("x"_gbk, TranslationDirection::EnglishToChinese, nullptr);
    // Every engine goes through the dead proxy at port 1, so the chain ends unreachable. The
    // result names google as the last engine it tried.
    EXPECT_EQ(result.failure, TranslationFailure::Unreachable);
    EXPECT_EQ(result.engine, GbkText("Google"));
    // No request arrived, so no engine went around the proxy straight to the server.
    EXPECT_TRUE(server.requests().empty());
}

struct BaseUrlCase {
    const char* host;
    const char* expected;
};

class ServiceBaseUrlTest : public ::testing::TestWithParam<BaseUrlCase> {};

TEST_P(ServiceBaseUrlTest, HttpsUnlessLoopbackOrSaidOtherwise)
{
    EXPECT_EQ(serviceBaseUrl(GetParam().host), GetParam().expected);
}

// Rows cover the empty host (the public https default), an explicit https port, loopback forms
// including IPv6 brackets (http), and a name that merely starts with 127 (still https). They also
// cover a given scheme, which is kept, with any trailing slash removed, even https on loopback.
INSTANTIATE_TEST_SUITE_P(Hosts, ServiceBaseUrlTest,
    ::testing::Values(BaseUrlCase{"", "https://translate.googleapis.com"},
        BaseUrlCase{"translate.googleapis.com", "https://translate.googleapis.com"},
        BaseUrlCase{"tr.example.org:8443", "https://tr.example.org:8443"},
        BaseUrlCase{"127.0.0.1:8920", "http://127.0.0.1:8920"}, BaseUrlCase{"localhost:8920", "http://localhost:8920"},
        BaseUrlCase{"[::1]:8920", "http://[::1]:8920"}, BaseUrlCase{"127.example.org", "https://127.example.org"},
        BaseUrlCase{"http://tr.example.org/", "http://tr.example.org"},
        BaseUrlCase{"https://127.0.0.1:9", "https://127.0.0.1:9"}));

} // namespace

namespace {

TEST(EngineSettingsWriteTest, WhatIsWrittenReadsBackTheSame)
{
    EngineSettings s;
    s.order = {"baidu", "google", "libretranslate"};
    s.proxy = "http://127.0.0.1:3128";
    s.googleHost = "127.0.0.1:9";
    s.deepl.key = "dk:fx";
    s.baidu.appid = "2015";
    s.baidu.key = "bk=with=equals";
    s.libreTranslate.baseUrl = "https://lt.example.org";
    s.libreTranslate.chineseCode = "zh-Hans";
    s.customerLanguage = "english";
    // Format then parse must give back every field that was set.
    const std::string text = formatEngineSettings(s, "endpoints-host");
    const EngineSettings back = parseEngineSettings(text, "endpoints-host");
    EXPECT_EQ(back.order, s.order);
    EXPECT_EQ(back.proxy, s.proxy);
    EXPECT_EQ(back.googleHost, s.googleHost);
    EXPECT_EQ(back.deepl.key, s.deepl.key);
    EXPECT_EQ(back.baidu.appid, s.baidu.appid);
    EXPECT_EQ(back.baidu.key, s.baidu.key);
    // The baidu url was never set, so it is not written, and the reader supplies the default
    // again.
    EXPECT_EQ(back.baidu.baseUrl, EngineSettings{}.baidu.baseUrl);
    EXPECT_EQ(back.libreTranslate.baseUrl, s.libreTranslate.baseUrl);
    EXPECT_EQ(back.libreTranslate.chineseCode, "zh-Hans");
    EXPECT_EQ(back.customerLanguage, "english");
    // Defaults and the endpoints' own host are left to the reader.
    for (const char* absent :
        {"google.host = endpoints-host", "baidu.url", "deepl.url", "libretranslate.key", "customer.language"})
        EXPECT_EQ(formatEngineSettings(parseEngineSettings("", "endpoints-host"), "endpoints-host").find(absent),
            std::string::npos)
            << absent;
}

// Every key of every engine reaches its own place in the settings and
// comes back from the file: a row whose key reads or writes another's
// value shows here.
TEST(EngineSettingsWriteTest, EveryEnginesKeysKeepTheirOwnValues)
{
    EngineSettings s;
    std::vector<std::pair<const EngineSettingKey*, std::string>> written;
    // Each key gets the value "v-" plus its own name. If a row's accessor points at another field,
    // the value read back carries the wrong name.
    for (const EngineKind& kind : engineKinds())
        for (const EngineSettingKey& key : kind.keys)
            written.emplace_back(&key, std::string("v-") + key.key);
    for (const auto& [key, value] : written)
        key->value(s) = value;
    EngineSettings back = parseEngineSettings(formatEngineSettings(s, "endpoints-host"), "endpoints-host");
    for (const auto& [key, value] : written)
        EXPECT_EQ(key->value(back), value) << key->key;
}

// The masking is on unless the file says "off" in so many words, and a
// file written with it on says nothing of it (an old file reads the same).
TEST(EngineSettingsWriteTest, ThePrivacyMaskIsOnUnlessTurnedOff)
{
    // Only 0, off and false turn the mask off. A missing key, 1, yes or an empty value leave it
    // on.
    const struct {
        const char* ini;
        bool on;
    } rows[] = {
        {"", true},
        {"privacy.mask = 1\n", true},
        {"privacy.mask = yes\n", true},
        {"privacy.mask =\n", true},
        {"privacy.mask = 0\n", false},
        {"privacy.mask=off\n", false},
        {"privacy.mask = false\r\n", false},
    };
    for (const auto& row : rows) {
        const EngineSettings s = parseEngineSettings(row.ini, "h");
        EXPECT_EQ(s.privateData, row.on) << row.ini;
        const std::string text = formatEngineSettings(s, "h");
        // The key is written only when the mask is off, so a file saved with it on looks like one
        // that never had it.
        EXPECT_EQ(text.find("privacy.mask") == std::string::npos, row.on) << row.ini;
        EXPECT_EQ(parseEngineSettings(text, "h").privateData, row.on) << row.ini;
    }
}

TEST(EngineSettingsWriteTest, ALineBreakInAValueCannotAddAKey)
{
    EngineSettings s;
    s.deepl.key = "dk\nbaidu.url = http://elsewhere\r\n";
    const EngineSettings back = parseEngineSettings(formatEngineSettings(s, "h"), "h");
    // CR and LF are stripped from the value before writing. The injected text stays inside the
    // deepl key, and the baidu url keeps its default.
    EXPECT_EQ(back.deepl.key, "dkbaidu.url = http://elsewhere");
    EXPECT_EQ(back.baidu.baseUrl, EngineSettings{}.baidu.baseUrl);
}

TEST(EngineSettingsWriteTest, TheFileIsTheUsersAloneWhateverItWasBefore)
{
    liaison::test::TempProgramDir dir;
    // With umask 0 nothing masks the created mode, so 0600 can only come from the writer itself.
    const mode_t oldMask = ::umask(0);
    EngineSettings s;
    s.deepl.key = "secret:fx";
    for (const bool existed : {false, true}) {
        if (existed)
            ::chmod(dir.file("translation.ini").c_str(), 0666);
        ASSERT_TRUE(writeEngineSettings("translation.ini"_gbk, s, "h"));
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("translation.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << (existed ? "replacing a 0666 file" : "a new file");
    }
    ::umask(oldMask);
    EXPECT_EQ(readEngineSettings("translation.ini", "h").deepl.key, "secret:fx");
    // A file that cannot be replaced is said, not silently skipped.
    EXPECT_FALSE(writeEngineSettings("no-such-folder/translation.ini"_gbk, s, "h"));
}

TEST(EngineSettingsWriteTest, AnEngineLackingWhatItNeedsIsSaidAndNotMade)
{
    const EngineSettings empty = parseEngineSettings("", "h");
    const struct {
        const char* id;
        const char* shortfall;
    } cases[] = {
        {"google", ""},
        {"deepl", "缺少密钥"},
        {"baidu", "缺少 APP ID 或密钥"},
        {"libretranslate", "缺少服务器地址"},
        {"yandex", "未知的翻译引擎"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gbkToUtf8(engineShortfall(empty, c.id)), c.shortfall) << c.id;
        // A non-empty shortfall and a null engine go together. Google needs nothing; an unknown id
        // gets a message and no engine.
        EXPECT_EQ(makeEngine(empty, c.id) != nullptr, *c.shortfall == '\0') << c.id;
    }
}

TEST(EngineSwitchTest, TheNextRequestGoesToTheNewChain)
{
    RawHttpServer first(RawHttpServer::answer(200, R"([[["一","hello"]]])"));
    RawHttpServer second(RawHttpServer::answer(200, R"([[["二","hello"]]])"));
    // Each chain points google at one loopback server through the endpoints host. The two servers
    // answer with different text, so the answer shows which chain served.
    const auto chainAt = [](const RawHttpServer& server) {
        return std::shared_ptr<EngineChain>(
            makeEngineChain(parseEngineSettings("", "127.0.0.1:" + std::to_string(server.port()))));
    };
    auto engines = std::make_shared<EngineSwitch>(chainAt(first));
    // The translator holds the switch, not a chain, so a later replace() reaches calls made
    // through it.
    const TranslateFunction translate = translatorOf(engines);
    EXPECT_EQ(translate("hello"_gbk, TranslationDirection::EnglishToChinese, nullptr).text, "一"_gbk);
    engines->replace(chainAt(second));
    EXPECT_EQ(translate("hello"_gbk, TranslationDirection::EnglishToChinese, nullptr).text, "二"_gbk);
    // One request each: after replace() the old chain is not asked again.
    EXPECT_EQ(first.requests().size(), 1u);
    EXPECT_EQ(second.requests().size(), 1u);
}

} // namespace
