/*
 * Builds fake answers for three translation APIs. Each answer function turns a decoded request and
 * the keys into a status, a body and a content type. A request passes checks in the service's
 * order: the key, then the texts, then the language codes against lists written out here. Only
 * then does each text go through the phrasebook and the mangling of its placeholders. Answers are
 * JSON, except the HTML pages for the Google path and the captcha, and refusalAnswer gives the
 * fault table's refusals in the same shapes without reading any request.
 */
#include "engine_fakes.h"

#include "phrasebook.h"
#include "translate/baidu_engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

namespace relaysim {

namespace {

using nlohmann::json;

std::string jsonText(const json& value)
{
    // Compact dump. Invalid UTF-8 inside a string becomes U+FFFD instead of making dump throw, so
    // request bytes echoed back never abort an answer.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

EngineAnswer jsonAnswer(int status, const json& body)
{
    return {status, jsonText(body)};
}

EngineAnswer libreError(int status, const std::string& message)
{
    return jsonAnswer(status, {{"error", message}});
}

EngineAnswer deeplError(int status, const std::string& message)
{
    return jsonAnswer(status, {{"message", message}});
}

// Baidu tells every refusal with status 200; the code is a string.
EngineAnswer baiduError(const std::string& code, const std::string& message)
{
    return jsonAnswer(200, {{"error_code", code}, {"error_msg", message}});
}

EngineAnswer htmlPage(int status, const std::string& title, const std::string& text)
{
    return {status,
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title
            + "</h1><p>" + text + "</p></body></html>",
        "text/html; charset=utf-8"};
}

EngineAnswer captchaPage()
{
    // Status 200 with an HTML page where JSON is expected, the same for every engine.
    return {200, R"(<!doctype html><html><head><meta charset="utf-8"><title>Are you a robot?</title></head><body>
<h1>Unusual traffic</h1>
<p>Our systems have noticed unusual traffic from your network. To go on, prove that the requests
come from a person and not from a robot by solving the captcha below.</p>
<form action="/captcha" method="post"><img src="/captcha.png" alt="captcha"> <input name="captcha">
<button>Continue</button></form>
</body></html>
)",
        "text/html; charset=utf-8"};
}

// The languages each service names in its documentation, written out here
// on their own: the program's tables are checked against them, so they
// must not be derived from those tables.
bool listed(const std::string& code, std::initializer_list<const char*> codes)
{
    // Exact, case-sensitive match: "EN" is not "en", so a caller normalises case first where the
    // service does.
    return std::any_of(codes.begin(), codes.end(), [&code](const char* c) { return code == c; });
}

// LibreTranslate's /languages on a server with every model installed.
constexpr std::initializer_list<const char*> kLibreLanguages = {"ar", "az", "bg", "bn", "ca", "cs", "da", "de", "el",
    "en", "eo", "es", "et", "fa", "fi", "fr", "ga", "he", "hi", "hu", "id", "it", "ja", "ko", "lt", "lv", "ms", "nb",
    "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sv", "th", "tl", "tr", "uk", "ur", "vi", "zh", "zh-Hans"};

bool libreKnows(const std::string& code)
{
    return listed(code, kLibreLanguages);
}

bool deeplKnowsSource(const std::string& code)
{
    // Source codes carry no regional variant; only targets take EN-GB, PT-BR and the like.
    return listed(code,
        {"AR", "BG", "CS", "DA", "DE", "EL", "EN", "ES", "ET", "FI", "FR", "HU", "ID", "IT", "JA", "KO", "LT", "LV",
            "NB", "NL", "PL", "PT", "RO", "RU", "SK", "SL", "SV", "TR", "UK", "ZH"});
}

bool deeplKnowsTarget(const std::string& code)
{
    return listed(code,
        {"AR", "BG", "CS", "DA", "DE", "EL", "EN", "EN-GB", "EN-US", "ES", "ET", "FI", "FR", "HU", "ID", "IT", "JA",
            "KO", "LT", "LV", "NB", "NL", "PL", "PT", "PT-BR", "PT-PT", "RO", "RU", "SK", "SL", "SV", "TR", "UK", "ZH",
            "ZH-HANS"});
}

// Baidu's general translation API, standard edition.
bool baiduKnows(const std::string& code)
{
    // These are the service's own codes, not ISO ones: Japanese is "jp", French "fra".
    return listed(code,
        {"zh", "en", "yue", "wyw", "jp", "kor", "fra", "spa", "th", "ara", "ru", "pt", "de", "it", "el", "nl", "pl",
            "bul", "est", "dan", "fin", "cs", "rom", "slo", "swe", "hu", "cht", "vie"});
}

std::string translated(const std::string& text, const std::string& source, const std::string& target, Mangling mangling)
{
    // The phrasebook's translation, then the placeholders of the result altered as the request's
    // mangling asks.
    return mangle(translatePhrase(text, source, target), mangling);
}

// What a service names as the language of a text it was not told: the
// phrase's own language, else Chinese or English by its letters.
std::string detectedLanguage(const std::string& text)
{
    const std::string language = detectPhraseLanguage(text);
    if (!language.empty())
        return language;
    // Any byte of 0x80 or above counts as Chinese. For example, "hello" gives "en", and a text
    // with one Chinese character gives "zh".
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) ? "zh"
                                                                                                               : "en";
}

std::string upperAscii(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool isJsonBody(const EngineRequest& request)
{
    // A prefix test, so a value such as "application/json; charset=utf-8" still counts.
    return request.contentType.starts_with("application/json");
}

std::optional<std::string> firstParam(const EngineRequest& request, const std::string& name)
{
    auto it = request.params.find(name);
    // nullopt only when no parameter has that name; with several, find returns one of them.
    return it == request.params.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// A JSON body's string field, or the form's first value of that name.
std::optional<std::string> field(const json& fields, const char* name)
{
    // A value that is present but not a string, a number for example, is treated as absent.
    if (!fields.contains(name) || !fields[name].is_string())
        return std::nullopt;
    return fields[name].get<std::string>();
}

// A string or an array of strings; nullopt for anything else.
std::optional<std::vector<std::string>> textList(const json& value)
{
    // A lone string becomes a list of one; a single non-string item rejects the whole array.
    if (value.is_string())
        return std::vector<std::string>{value.get<std::string>()};
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::string> texts;
    for (const json& item : value) {
        if (!item.is_string())
            return std::nullopt;
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

} // namespace

Engine engineAt(const std::string& path)
{
    // Exact comparison: "/translate/" is not "/translate" and falls to Google.
    if (path == "/translate" || path == "/languages")
        return Engine::LibreTranslate;
    if (path == "/v2/translate")
        return Engine::DeepL;
    if (path == "/api/trans/vip/translate")
        return Engine::Baidu;
    return Engine::Google;
}

EngineAnswer libreTranslateAnswer(const EngineRequest& request, const EngineKeys& keys)
{
    // The service takes JSON, and a form as well.
    json fields = json::object();
    if (isJsonBody(request)) {
        // Parsing without exceptions gives a discarded value for broken JSON; that value is not an
        // object, so it gets the same 400.
        fields = json::parse(request.body, nullptr, /*allow_exceptions=*/false);
        if (!fields.is_object())
            return libreError(400, "Invalid request: the body is not a JSON object");
    } else {
        // Equal names come in the order the multimap stored them, and only the first is kept. So
        // with two q parameters, only the first stored text is translated.
        for (const auto& [name, value] : request.params) {
            if (!fields.contains(name))
                fields[name] = value;
        }
    }
    // An empty configured key turns this check off. Otherwise a missing or non-string api_key is
    // nullopt, which never equals the key, so it gets 403.
    if (!keys.libreTranslate.empty() && field(fields, "api_key") != keys.libreTranslate)
        return libreError(403, "Invalid API key");
    if (!fields.contains("q"))
        return libreError(400, "Invalid request: missing q parameter");
    const std::optional<std::vector<std::string>> texts = textList(fields["q"]);
    if (!texts)
        return libreError(400, "Invalid request: q is neither a text nor a list of texts");
    const std::optional<std::string> source = field(fields, "source");
    const std::optional<std::string> target = field(fields, "target");
    // When both are missing, the message names source, the first one checked.
    if (!source || !target)
        return libreError(
            400, std::string("Invalid request: missing ") + (source ? "target" : "source") + " parameter");
    // "auto" is accepted as a source only, never as a target.
    if (*source != "auto" && !libreKnows(*source))
        return libreError(400, *source + " is not supported");
    if (!libreKnows(*target))
        return libreError(400, *target + " is not supported");

    // The answer mirrors q's shape. A string gives one string; an array, even one of a single
    // text, gives an array in the same order.
    if (fields["q"].is_string())
        return jsonAnswer(200, {{"translatedText", translated(texts->front(), *source, *target, request.mangling)}});
    json answers = json::array();
    for (const std::string& text : *texts)
        answers.push_back(translated(text, *source, *target, request.mangling));
    return jsonAnswer(200, {{"translatedText", answers}});
}

EngineAnswer deeplAnswer(const EngineRequest& request, const EngineKeys& keys)
{
    const std::string scheme = "DeepL-Auth-Key ";
    // The whole header must be the scheme followed by exactly the configured key. Any other scheme
    // or key is refused before the body is read.
    if (!request.authorization.starts_with(scheme) || request.authorization.substr(scheme.size()) != keys.deepl)
        return deeplError(403, "Authorization failed: a valid DeepL-Auth-Key is needed");

    std::vector<std::string> texts;
    std::string target;
    std::string source;
    if (isJsonBody(request)) {
        const json fields = json::parse(request.body, nullptr, /*allow_exceptions=*/false);
        if (!fields.is_object())
            return deeplError(400, "Bad request: the body is not a JSON object");
        // A missing text leaves the list empty, and that is refused below as not specified.
        if (fields.contains("text")) {
            const std::optional<std::vector<std::string>> list = textList(fields["text"]);
            if (!list)
                return deeplError(400, "Value for 'text' not supported.");
            texts = *list;
        }
        // A target that is absent or not a string becomes empty, and is refused below as not
        // specified.
        target = field(fields, "target_lang").value_or("");
        source = field(fields, "source_lang").value_or("");
    } else {
        // One translation for each text, in order.
        const auto [first, last] = request.params.equal_range("text");
        // Each text parameter is one text, taken in the order the multimap holds them.
        for (auto it = first; it != last; ++it)
            texts.push_back(it->second);
        target = firstParam(request, "target_lang").value_or("");
        source = firstParam(request, "source_lang").value_or("");
    }
    if (texts.empty())
        return deeplError(400, "Parameter 'text' not specified.");
    if (target.empty())
        return deeplError(400, "Value for 'target_lang' not specified.");
    // Upper-cased before the lists are checked, so "en-gb" matches EN-GB.
    target = upperAscii(target);
    source = upperAscii(source);
    if (!deeplKnowsTarget(target))
        return deeplError(400, "Value for 'target_lang' not supported.");
    // An empty source means the language is detected for each text, below.
    if (!source.empty() && !deeplKnowsSource(source))
        return deeplError(400, "Value for 'source_lang' not supported.");

    json translations = json::array();
    for (const std::string& text : texts) {
        // Detected per text and upper-cased. For example, a text with Chinese bytes and no
        // phrasebook language gives "ZH". A given source is reported back as sent, upper-cased.
        const std::string detected = !source.empty() ? source : upperAscii(detectedLanguage(text));
        translations.push_back(
            {{"detected_source_language", detected}, {"text", translated(text, detected, target, request.mangling)}});
    }
    return jsonAnswer(200, {{"translations", translations}});
}

EngineAnswer baiduAnswer(const EngineRequest& request, const EngineKeys& keys)
{
    std::map<std::string, std::string> values;
    // All six parameters are needed. The first missing one, in this order, gives 54000 whatever
    // the others hold.
    for (const char* name : {"q", "from", "to", "appid", "salt", "sign"}) {
        const std::optional<std::string> value = firstParam(request, name);
        if (!value)
            return baiduError("54000", "PARAM_FROM_TO_OR_Q_EMPTY");
        values[name] = *value;
    }
    // The appid is checked before the sign, so a wrong appid reports 52003 even when the sign is
    // also wrong.
    if (values["appid"] != keys.baiduAppid)
        return baiduError("52003", "UNAUTHORIZED USER");
    // The sign is recomputed from the request's own appid, q and salt with the configured key,
    // then compared as a string.
    if (values["sign"] != liaison::baiduSign(values["appid"], values["q"], values["salt"], keys.baiduKey))
        return baiduError("54001", "Invalid Sign");
    const std::string& from = values["from"];
    const std::string& to = values["to"];
    // A bad from and a bad to both report INVALID_TO_PARAM.
    if ((from != "auto" && !baiduKnows(from)) || !baiduKnows(to))
        return baiduError("58001", "INVALID_TO_PARAM");

    // One entry per line of q.
    json lines = json::array();
    const std::string& query = values["q"];
    // Splits q at each '\n'. "a\nb" gives entries "a" and "b", "a\n" gives "a" and an empty one,
    // and an empty q gives one empty entry.
    for (std::size_t start = 0;;) {
        const std::size_t end = query.find('\n', start);
        const std::string line = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        lines.push_back({{"src", line}, {"dst", translated(line, from, to, request.mangling)}});
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Turns the detector's codes into the service's own, so "ja" becomes "jp"; codes not listed
    // here, such as "en" and "zh", pass unchanged.
    static const std::map<std::string, std::string> baiduCode{
        {"es", "spa"}, {"fr", "fra"}, {"ja", "jp"}, {"ko", "kor"}, {"ar", "ara"}};
    std::string detected = from;
    // With auto, the whole q is detected once, not line by line; a given from is echoed back.
    if (from == "auto") {
        detected = detectedLanguage(query);
        if (const auto it = baiduCode.find(detected); it != baiduCode.end())
            detected = it->second;
    }
    return jsonAnswer(200, {{"from", detected}, {"to", to}, {"trans_result", lines}});
}

EngineAnswer refusalAnswer(Engine engine, FaultKind kind)
{
    // A captcha is the same HTML page whatever the engine.
    if (kind == FaultKind::Captcha)
        return captchaPage();
    const bool rateLimit = kind == FaultKind::RateLimit;
    const bool quota = kind == FaultKind::Quota;
    switch (engine) {
    case Engine::LibreTranslate:
        if (rateLimit)
            return libreError(429, "Too many request limits violations");
        // The service has no status of its own for a used-up allowance: it
        // tells it as a rate limit, and the program takes it as one.
        if (quota)
            return libreError(429, "Slowdown: the character limit of this key is used up");
        // Any other kind, BadKey among them, falls to this service's invalid-key answer.
        return libreError(403, "Invalid API key");
    case Engine::DeepL:
        if (rateLimit)
            return deeplError(429, "Too many requests");
        if (quota)
            return deeplError(456, "Quota exceeded");
        return deeplError(403, "Authorization failed: a valid DeepL-Auth-Key is needed");
    case Engine::Baidu:
        if (rateLimit)
            return baiduError("54003", "Invalid Access Limit");
        if (quota)
            return baiduError("54004", "Insufficient Account Balance");
        return baiduError("52003", "UNAUTHORIZED USER");
    case Engine::Google:
        // The web page makes no difference between a rate limit and a quota: both are a 429 page.
        if (rateLimit || quota)
            return htmlPage(429, "Too Many Requests", "Try again later.");
        return htmlPage(403, "Forbidden", "This client may not use the service.");
    }
    // Reached only for an Engine value outside the four named ones.
    return htmlPage(500, "Error", "No such refusal.");
}

EngineAnswer libreTranslateLanguagesAnswer()
{
    json list = json::array();
    for (const char* code : kLibreLanguages) {
        // Each language's targets are all the others. There are 45 codes, so each gets 44 targets,
        // and "zh" and "zh-Hans" are targets of each other.
        json targets = json::array();
        for (const char* target : kLibreLanguages)
            if (std::string_view(target) != code)
                targets.push_back(target);
        // The name is the code itself.
        list.push_back({{"code", code}, {"name", code}, {"targets", std::move(targets)}});
    }
    return jsonAnswer(200, list);
}

} // namespace relaysim
