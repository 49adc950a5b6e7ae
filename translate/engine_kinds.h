#pragma once
// Every engine kind the program knows, one row each: its id, what the
// operator reads, its keys in "translation.ini" (and which of them the
// 翻译服务 group edits), what it lacks before it can be asked, how to make
// it and the languages it offers. Adding an engine is a row here plus its
// request and answer code.
// The table is built once and never changes; read it from any thread.

#include "translate/engine_languages.h"
#include "translate/engine_settings.h"
#include "translate/protected_spans.h"

#include <memory>
#include <string_view>
#include <vector>

namespace liaison {

// One key of an engine in "translation.ini".
struct EngineSettingKey {
    const char* key; // "deepl.key"
    // Where the value lives in the settings.
    std::string& (*value)(EngineSettings&);
    // The group's field for it: the child's object name ("deeplKey"), null
    // when the group has none (a test server's URL, say).
    const char* field = nullptr;
    const char* placeholder = ""; // UTF-8
    int width = 0;                // 0: to the end of the row
    bool secret = false;          // shown masked
    // An empty field stands for the endpoints' own host, which the field
    // shows as empty too.
    bool endpointsDefault = false;
};

struct EngineKind {
    const char* id;   // "deepl", in "engines = ..."
    const char* name; // UTF-8, what the operator reads
    std::vector<EngineSettingKey> keys;
    // What it still lacks ("缺少密钥"); empty when it is ready.
    GbkText (*shortfall)(const EngineSettings&);
    // The engine with the settings' proxy; called only when it lacks nothing.
    std::unique_ptr<TranslationEngine> (*make)(const EngineSettings&);
    // How the protected spans' placeholders are written for it.
    PlaceholderStyle placeholders = PlaceholderStyle::Braces;
    // The languages it offers, in its own codes.
    const EngineLanguages& (*languages)() = nullptr;
};

// In the order a settings list offers them: Google, DeepL, 百度,
// LibreTranslate.
const std::vector<EngineKind>& engineKinds();
// The row of an id; null for an unknown one.
const EngineKind* findEngineKind(std::string_view id);

} // namespace liaison
