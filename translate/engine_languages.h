#pragma once
// The languages each translation engine offers, in its own codes: one
// table per engine, referenced from its row of the engine table. Chinese
// is always the other side of a request and is each engine's own business
// (Google's "zh-CN", DeepL's "ZH", Baidu's "zh", LibreTranslate's setting);
// these tables hold the customer's side. Every engine takes kAnyLanguage
// as a source (DeepL's code for it is empty: no source_lang sent).
//
// The tables are built once and never change: any thread.

#include "translate/translation_result.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

// One language an engine offers: the program's code ("ja", "pt") and the
// engine's codes for it as a source and as a target (null: it cannot
// translate into it).
struct EngineLanguage {
    const char* language;
    const char* source;
    const char* target;
};

// A row of a table learnt at run time: "" for a code it has not.
struct LearntEngineLanguage {
    std::string language;
    std::string source;
    std::string target;
};

class EngineLanguages {
public:
    // `engine` is an ASCII tag for the log ("DeepL").
    EngineLanguages(const char* engine, std::vector<EngineLanguage> rows);
    // A table that keeps its own copy of the codes.
    static EngineLanguages learnt(const char* engine, const std::vector<LearntEngineLanguage>& rows);

    // The engine's code for a language on the customer's side of a route
    // ("pt-BR" falls back to "pt"); nullopt when it does not offer it.
    std::optional<std::string> sourceCode(std::string_view language) const;
    std::optional<std::string> targetCode(std::string_view language) const;
    // The customer's side of the route: a source toward Chinese, a target
    // from Chinese. When it is not offered, `why` says so for the log
    // ("DeepL: no Vietnamese").
    bool offers(const TranslationRoute& route, std::string* why = nullptr) const;
    // The program's code for one of the engine's source codes (a language
    // the service says it detected); empty when it is none of them.
    std::string languageOf(std::string_view engineCode) const;
    // The program's codes of every language it offers both ways, in the
    // table's order: what the operator may fix a conversation to.
    std::vector<std::string> languages() const;
    const char* engine() const { return m_engine; }

private:
    const EngineLanguage* find(std::string_view language) const;

    const char* m_engine;
    std::vector<EngineLanguage> m_rows;
    // The codes the rows point into, for a learnt table (shared by copies).
    std::shared_ptr<const std::deque<std::string>> m_codes;
};

const EngineLanguages& googleLanguages();
// Targets with their regional variant where DeepL wants one (EN-US, PT-BR).
const EngineLanguages& deeplLanguages();
// Baidu's own codes: "jp", "kor", "fra", "spa", "ara", "vie"...
const EngineLanguages& baiduLanguages();
// LibreTranslate's usual models; a server may offer fewer or more.
const EngineLanguages& libreTranslateLanguages();
// A LibreTranslate server's own word, its answer to GET /languages
// ([{"code":"es","name":"Spanish","targets":["en","zh"]}, ...]), as its
// table around Chinese (`chineseCode`, the engine's setting): a language is a
// source when Chinese is among its targets, a target when it is among
// Chinese's, "auto" a source as with every engine. Nothing when the answer is
// not that shape or names no language.
std::optional<EngineLanguages> libreTranslateLanguagesFrom(std::string_view answer, std::string_view chineseCode);

} // namespace liaison
