/*
 * Turns the "translation.ini" text into EngineSettings and back, and builds the translation
 * engines those settings name. Parsing starts from the defaults; named keys are handled here, and
 * any other key is matched against the keys of each engine kind, which reach their fields in the
 * settings through references. Formatting walks the same tables, so a key it writes is one the
 * parser reads. makeEngine and makeEngineChain look each id up among the engine kinds and wrap
 * each engine in a GuardedEngine that shares one SpanPolicy.
 */
#include "translate/engine_settings.h"

#include "text/diagnostic_log.h"
#include "text/file_ops.h"
#include "translate/engine_kinds.h"
#include "translate/google_engine.h"

#include <sstream>

namespace liaison {

namespace {

// Strips ASCII whitespace from both ends; " ab " gives first 1 and last 2, so "ab". An all-blank
// or empty text gives "".
std::string trimmed(std::string_view text)
{
    const char* const blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// Splits on commas, trims each piece and drops the empty ones: "deepl, , google," gives {"deepl",
// "google"}. A value of only commas gives an empty list.
std::vector<std::string> engineList(std::string_view value)
{
    std::vector<std::string> ids;
    std::size_t start = 0;
    // The `<=` lets a piece that ends at the string's end be read once; the npos branch below ends
    // the loop.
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
        // Only the first "=" splits, so a value may itself hold "=".
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(std::string_view(content).substr(0, equals));
        const std::string value = trimmed(std::string_view(content).substr(equals + 1));
        // A key with an empty value keeps its default, so "engines =" leaves {"google"} in place.
        if (value.empty())
            continue;
        if (key == "engines") {
            // A later line with the same key replaces an earlier one. An empty list here leaves no
            // engine, and makeEngineChain then falls back to Google alone.
            settings.order = engineList(value);
        } else if (key == "proxy") {
            settings.proxy = value;
        } else if (key == "customer.language") {
            settings.customerLanguage = value;
        } else if (key == "privacy.mask") {
            // Anything but an explicit "off" keeps the customers' data masked.
            settings.privateData = !(value == "0" || value == "off" || value == "false" || value == "no");
        } else {
            // Keys that match no engine kind's key are ignored.
            for (const EngineKind& kind : engineKinds())
                for (const EngineSettingKey& known : kind.keys)
                    if (key == known.key)
                        known.value(settings) = value;
        }
    }
    return settings;
}

EngineSettings readEngineSettings(const std::string& nativePath, const std::string& googleHost)
{
    // A FIFO or a device by that name is not read (it could block).
    const FileRead read = readRegularFile(nativePath, 1024 * 1024);
    // A failed read, or a file over 1 MiB that readRegularFile refuses, is parsed as empty text,
    // giving the defaults.
    return parseEngineSettings(read.ok() ? read.bytes : std::string(), googleHost);
}

std::string formatEngineSettings(const EngineSettings& settings, const std::string& googleHost)
{
    // The endpoints' own Google host is a default like the others.
    EngineSettings defaults;
    defaults.googleHost = googleHost;
    EngineSettings values = settings; // the table reaches values through non-const references
    std::string text = "# Translation engines, written by Liaison. The keys are secrets: keep this\n"
                       "# file readable to you alone.\n";
    const auto line = [&text](std::string_view key, const std::string& value) {
        std::string clean;
        for (const char c : value)
            if (c != '\r' && c != '\n')
                clean += c;
        text.append(key).append(" = ").append(trimmed(clean)).append("\n");
    };
    // Writes a key only when its value is not blank and differs from the default, so a file
    // written and then read gives the same settings.
    const auto optional = [&line](std::string_view key, const std::string& value, const std::string& fallback) {
        if (!trimmed(value).empty() && value != fallback)
            line(key, value);
    };
    std::string order;
    for (const std::string& id : settings.order)
        order += (order.empty() ? "" : ", ") + id;
    // Always written, even when empty; an empty "engines =" reads back as the default {"google"}.
    line("engines", order);
    optional("proxy", settings.proxy, {});
    optional("customer.language", settings.customerLanguage, {});
    for (const EngineKind& kind : engineKinds())
        for (const EngineSettingKey& known : kind.keys)
            optional(known.key, known.value(values), known.value(defaults));
    if (!settings.privateData)
        line("privacy.mask", "0");
    return text;
}

bool writeEngineSettings(const GbkText& path, const EngineSettings& settings, const std::string& googleHost)
{
    const std::string text = formatEngineSettings(settings, googleHost);
    return writePrivateFile(path, ByteBuffer(text.begin(), text.end()));
}

const std::vector<std::string>& knownEngineIds()
{
    // Built once, on the first call, in the order engineKinds() lists the kinds; the reference
    // stays valid for the life of the program.
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const EngineKind& kind : engineKinds())
            out.emplace_back(kind.id);
        return out;
    }();
    return ids;
}

GbkText engineDisplayName(const std::string& id)
{
    const EngineKind* kind = findEngineKind(id);
    return gbk(kind ? kind->name : id);
}

GbkText engineShortfall(const EngineSettings& settings, const std::string& id)
{
    const EngineKind* kind = findEngineKind(id);
    return kind ? kind->shortfall(settings) : "未知的翻译引擎"_gbk;
}

std::unique_ptr<TranslationEngine> makeEngine(
    const EngineSettings& settings, const std::string& id, std::shared_ptr<const SpanPolicy> spans)
{
    const EngineKind* kind = findEngineKind(id);
    // An unknown id, or an engine that still lacks a URL or key, gives no engine instead of one
    // that would fail at each request.
    if (!kind || !kind->shortfall(settings).empty())
        return nullptr;
    if (!spans)
        spans = std::make_shared<const SpanPolicy>();
    return std::make_unique<GuardedEngine>(kind->make(settings), std::move(spans), kind->placeholders);
}

std::unique_ptr<EngineChain> makeEngineChain(const EngineSettings& settings, std::shared_ptr<const SpanPolicy> spans)
{
    // Made here, once, so every engine in the chain shares the same policy instead of each
    // makeEngine making its own.
    if (!spans)
        spans = std::make_shared<const SpanPolicy>();
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    for (const std::string& id : settings.order) {
        if (auto engine = makeEngine(settings, id, spans))
            engines.push_back(std::move(engine));
        else
            diag::warning("translate", "translation.ini: an engine is unknown or lacks its url or key; left out");
    }
    // With every named engine left out, or none named, the chain is never empty: Google at the
    // settings' host, through the proxy.
    if (engines.empty())
        engines.push_back(std::make_unique<GuardedEngine>(
            std::make_unique<GoogleEngine>(TranslationService{settings.googleHost, settings.proxy}), spans,
            PlaceholderStyle::Braces));
    return std::make_unique<EngineChain>(std::move(engines));
}

} // namespace liaison
