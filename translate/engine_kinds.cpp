/*
 * Builds the fixed table of engine kinds. Each row gives the kind's id and display name, and its
 * setting keys, each with an accessor into EngineSettings and the form field that edits it. It
 * also gives a check returning what the kind still lacks, a factory, its placeholder style and its
 * language table. engineKinds builds the table once as a function-local static, and findEngineKind
 * searches it by id.
 */
#include "translate/engine_kinds.h"

#include "translate/baidu_engine.h"
#include "translate/deepl_engine.h"
#include "translate/google_engine.h"
#include "translate/libretranslate_engine.h"

namespace liaison {

namespace {

// Each engine gets its own settings with the shared proxy.
template <typename Engine, typename Settings>
std::unique_ptr<TranslationEngine> withProxy(Settings settings, const std::string& proxy)
{
    // `settings` is taken by value, so the proxy is set on a copy and the caller's EngineSettings
    // is left untouched.
    settings.proxy = proxy;
    return std::make_unique<Engine>(std::move(settings));
}

std::vector<EngineKind> buildKinds()
{
    // Rows are in the order a settings list offers them. A key given without a field name, such as
    // each url key and "libretranslate.chinese", lives in translation.ini but is not edited by the
    // group. Keys marked secret are shown masked.
    return {
        {
            "google",
            kGoogleEngineName,
            {{"google.host", [](EngineSettings& s) -> std::string& { return s.googleHost; }, "googleHost",
                "服务器（留空用默认）", 0, false, true}},
            [](const EngineSettings&) { return GbkText(); },
            [](const EngineSettings& s) -> std::unique_ptr<TranslationEngine> {
                // Google is made without withProxy: its host and proxy go straight into a
                // TranslationService. Its shortfall is always empty, so it never lacks anything.
                return std::make_unique<GoogleEngine>(TranslationService{s.googleHost, s.proxy});
            },
            PlaceholderStyle::Braces,
            &googleLanguages,
        },
        {
            "deepl",
            DeepLEngine::kName,
            {
                {"deepl.key", [](EngineSettings& s) -> std::string& { return s.deepl.key; }, "deeplKey",
                    "密钥（以 :fx 结尾的为免费版）", 0, true},
                {"deepl.url", [](EngineSettings& s) -> std::string& { return s.deepl.baseUrl; }},
            },
            [](const EngineSettings& s) { return s.deepl.key.empty() ? "缺少密钥"_gbk : GbkText(); },
            [](const EngineSettings& s) { return withProxy<DeepLEngine>(s.deepl, s.proxy); },
            PlaceholderStyle::XmlTag,
            &deeplLanguages,
        },
        {
            "baidu",
            BaiduEngine::kName,
            {
                {"baidu.appid", [](EngineSettings& s) -> std::string& { return s.baidu.appid; }, "baiduAppId", "APP ID",
                    150},
                {"baidu.key", [](EngineSettings& s) -> std::string& { return s.baidu.key; }, "baiduKey", "密钥", 0,
                    true},
                {"baidu.url", [](EngineSettings& s) -> std::string& { return s.baidu.baseUrl; }},
            },
            [](const EngineSettings& s) {
                // Baidu needs both the app id and the key; either one empty gives the shortfall
                // text.
                return s.baidu.appid.empty() || s.baidu.key.empty() ? "缺少 APP ID 或密钥"_gbk : GbkText();
            },
            [](const EngineSettings& s) { return withProxy<BaiduEngine>(s.baidu, s.proxy); },
            PlaceholderStyle::Braces,
            &baiduLanguages,
        },
        {
            "libretranslate",
            LibreTranslateEngine::kName,
            {
                {"libretranslate.url", [](EngineSettings& s) -> std::string& { return s.libreTranslate.baseUrl; },
                    "libretranslateUrl", "服务器地址（https://…）", 210},
                {"libretranslate.key", [](EngineSettings& s) -> std::string& { return s.libreTranslate.key; },
                    "libretranslateKey", "密钥（可选）", 0, true},
                {"libretranslate.chinese",
                    [](EngineSettings& s) -> std::string& { return s.libreTranslate.chineseCode; }},
            },
            [](const EngineSettings& s) { return s.libreTranslate.baseUrl.empty() ? "缺少服务器地址"_gbk : GbkText(); },
            [](const EngineSettings& s) { return withProxy<LibreTranslateEngine>(s.libreTranslate, s.proxy); },
            PlaceholderStyle::Braces,
            &libreTranslateLanguages,
        },
    };
}

} // namespace

const std::vector<EngineKind>& engineKinds()
{
    // Function-local static: built on the first call, initialised once even under concurrent first
    // calls, and returned by reference for the rest of the run.
    static const std::vector<EngineKind> kinds = buildKinds();
    return kinds;
}

const EngineKind* findEngineKind(std::string_view id)
{
    // Exact, case-sensitive match on id; an unknown id falls through to null.
    for (const EngineKind& kind : engineKinds())
        if (id == kind.id)
            return &kind;
    return nullptr;
}

} // namespace liaison
