#pragma once
// The translation engines' settings, from the optional UTF-8 file
// "translation.ini" in the working folder (key = value a line; "#" or ";"
// starts a comment line):
//
//   engines = deepl, baidu, libretranslate, google   (the order tried)
//   proxy = socks5h://127.0.0.1:1080                 (or http://host:port)
//   google.host, libretranslate.url, libretranslate.key,
//   libretranslate.chinese (zh or zh-Hans), deepl.key, deepl.url,
//   baidu.appid, baidu.key, baidu.url
//   customer.language = english                      (客户语言: 固定英语)
//   privacy.mask = 0                                 (emails, phones and
//                                                     numbers go as text)
//
// Without the file, or without "engines", Google alone at the endpoints'
// translation host. The proxy carries the translation requests only.
// Keys are secrets: they are never logged, and the file is written
// readable by its owner alone.

#include "translate/baidu_engine.h"
#include "translate/deepl_engine.h"
#include "translate/engine_chain.h"
#include "translate/libretranslate_engine.h"
#include "translate/span_guard.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

struct EngineSettings {
    // Engine ids in order: "google", "libretranslate", "deepl", "baidu".
    std::vector<std::string> order{"google"};
    std::string proxy;
    // "english": every customer is taken as English, as before the program
    // detected languages; empty: detected per conversation.
    std::string customerLanguage;
    std::string googleHost;
    LibreTranslateSettings libreTranslate;
    DeepLSettings deepl;
    BaiduSettings baidu;
    // Emails, phones and numbers masked before a text leaves for an engine;
    // the glossary's terms are protected either way.
    bool privateData = true;
};

// The file's text over the defaults; unknown keys, unknown engine ids and
// malformed lines are ignored.
EngineSettings parseEngineSettings(std::string_view utf8, const std::string& googleHost);
// The same from a file; a missing file gives the defaults.
EngineSettings readEngineSettings(const std::string& nativePath, const std::string& googleHost);

// The file's text for the settings: "engines" and "proxy", then each
// engine's keys that are set and differ from the defaults ("google.host"
// only when it is not `googleHost`, the endpoints' own), then
// "privacy.mask = 0" only when the masking is off. Line breaks
// inside a value are dropped, so a value cannot add a key.
std::string formatEngineSettings(const EngineSettings& settings, const std::string& googleHost);
// Writes them over the file, atomically, readable and writable by the user
// alone. False when the file could not be written; the old one is whole.
bool writeEngineSettings(const GbkText& path, const EngineSettings& settings, const std::string& googleHost);

// Every engine id the program knows, in the order a settings list offers
// them: "google", "deepl", "baidu", "libretranslate".
const std::vector<std::string>& knownEngineIds();
// What the operator reads for an engine: "Google", "DeepL", "百度",
// "LibreTranslate"; the id itself for an unknown one.
GbkText engineDisplayName(const std::string& id);
// What the engine still lacks before it can be asked ("缺少密钥", ...);
// empty when it is ready.
GbkText engineShortfall(const EngineSettings& settings, const std::string& id);
// One engine of the settings with the proxy, behind a guard of the
// protected spans (`spans`; null: emails, phones and numbers protected, no
// glossary); null while it lacks something.
std::unique_ptr<TranslationEngine> makeEngine(
    const EngineSettings& settings, const std::string& id, std::shared_ptr<const SpanPolicy> spans = nullptr);

// The engines the settings name, in order, each with the proxy. An engine
// that lacks what it needs (a key, a URL) is left out and said in the
// diagnostic log; with none left, Google alone. Every engine sits behind
// a guard of the protected spans, as makeEngine's do.
std::unique_ptr<EngineChain> makeEngineChain(
    const EngineSettings& settings, std::shared_ptr<const SpanPolicy> spans = nullptr);

} // namespace liaison
