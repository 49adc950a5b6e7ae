#include "translate/engine_settings.h"

#include "text/diagnostic_log.h"
#include "translate/google_engine.h"

#include <fstream>
#include <sstream>

namespace liaison {

namespace {

std::string trimmed(std::string_view text)
{
    const char* const blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> engineList(std::string_view value)
{
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto comma = value.find(',', start);
        const std::string id
            = trimmed(value.substr(start, comma == std::string_view::npos ? value.npos : comma - start));
        if (!id.empty())
            ids.push_back(id);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return ids;
}

} // namespace

EngineSettings parseEngineSettings(std::string_view utf8, const std::string& googleHost)
{
    EngineSettings settings;
    settings.googleHost = googleHost;
    if (utf8.starts_with("\xEF\xBB\xBF"))
        utf8.remove_prefix(3); // an editor's byte-order mark
    std::istringstream lines{std::string(utf8)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#' || content[0] == ';')
            continue;
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(std::string_view(content).substr(0, equals));
        const std::string value = trimmed(std::string_view(content).substr(equals + 1));
        if (value.empty())
            continue;
        if (key == "engines")
            settings.order = engineList(value);
        else if (key == "proxy")
            settings.proxy = value;
        else if (key == "google.host")
            settings.googleHost = value;
        else if (key == "libretranslate.url")
            settings.libreTranslate.baseUrl = value;
        else if (key == "libretranslate.key")
            settings.libreTranslate.key = value;
        else if (key == "libretranslate.chinese")
            settings.libreTranslate.chineseCode = value;
        else if (key == "deepl.key")
            settings.deepl.key = value;
        else if (key == "deepl.url")
            settings.deepl.baseUrl = value;
        else if (key == "baidu.appid")
            settings.baidu.appid = value;
        else if (key == "baidu.key")
            settings.baidu.key = value;
        else if (key == "baidu.url")
            settings.baidu.baseUrl = value;
    }
    return settings;
}

EngineSettings readEngineSettings(const std::string& nativePath, const std::string& googleHost)
{
    std::ifstream file(nativePath, std::ios::binary);
    if (!file)
        return parseEngineSettings({}, googleHost);
    std::ostringstream text;
    text << file.rdbuf();
    return parseEngineSettings(text.str(), googleHost);
}

std::unique_ptr<EngineChain> makeEngineChain(const EngineSettings& settings)
{
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    for (const std::string& id : settings.order) {
        if (id == "google") {
            engines.push_back(std::make_unique<GoogleEngine>(TranslationService{settings.googleHost, settings.proxy}));
        } else if (id == "libretranslate" && !settings.libreTranslate.baseUrl.empty()) {
            LibreTranslateSettings libre = settings.libreTranslate;
            libre.proxy = settings.proxy;
            engines.push_back(std::make_unique<LibreTranslateEngine>(std::move(libre)));
        } else if (id == "deepl" && !settings.deepl.key.empty()) {
            DeepLSettings deepl = settings.deepl;
            deepl.proxy = settings.proxy;
            engines.push_back(std::make_unique<DeepLEngine>(std::move(deepl)));
        } else if (id == "baidu" && !settings.baidu.appid.empty() && !settings.baidu.key.empty()) {
            BaiduSettings baidu = settings.baidu;
            baidu.proxy = settings.proxy;
            engines.push_back(std::make_unique<BaiduEngine>(std::move(baidu)));
        } else {
            diag::warning("translate", "translation.ini: an engine is unknown or lacks its url or key; left out");
        }
    }
    if (engines.empty())
        engines.push_back(std::make_unique<GoogleEngine>(TranslationService{settings.googleHost, settings.proxy}));
    return std::make_unique<EngineChain>(std::move(engines));
}

} // namespace liaison
