#pragma once
// Which language a customer's line is written in, guessed on this machine
// by CLD2 (the Compact Language Detector), never by a service.
//
// Links, email addresses, words with digits in them (order numbers, "S23",
// "256GB") and emoji are left out before guessing: they say nothing about
// the language and would make a short line look like English.
//
// Pure functions over tables CLD2 builds into the library: any thread.
// A program that detects often calls keepHeapTopForDetection() once at
// its start.

#include "text/gbk_text.h"

#include <string>
#include <string_view>

namespace liaison {

struct LanguageDetection {
    // ISO 639-1 where there is one ("es", "ja", "he", "zh"); empty when
    // nothing was recognised.
    std::string language;
    // CLD2's own verdict: the best guess is well ahead of the next one.
    bool reliable = false;
    // Letters the guess was made from (code points of a letter category),
    // after links, addresses, numbered words and emoji were left out.
    int letters = 0;
};

LanguageDetection detectLanguage(std::string_view utf8);
// The same for the program's text (converted to UTF-8 first).
LanguageDetection detectLanguage(const GbkText& text);

// Process-wide, once at start: raises glibc's trim threshold to 4 MiB, so
// CLD2's per-call buffers are not handed back to the system and faulted in
// again at every detection (ten times the cost of a detection otherwise).
void keepHeapTopForDetection();

// The code as the rest of the program writes it: CLD2's "iw" is "he",
// "zh-Hant" is "zh", "un" is empty; anything else is kept.
std::string normalizeLanguageCode(std::string_view code);

} // namespace liaison
