#pragma once
// "客户语言.ini": each relay account's conversation language, so that a
// Spanish conversation is still Spanish after a restart. One line per
// account, in the program's code page: the account, a tab, the detected
// language, a tab, the operator's fixed language (empty: automatic), CR LF.
// A tab, CR, LF or "\" inside an account is written "\t", "\r", "\n", "\\".
// Lines that do not have this shape are skipped on reading.
//
// Plain values and whole-file reads and atomic writes: any thread, the
// caller keeps them off the UI thread.

#include "text/gbk_text.h"

#include <map>
#include <string>

namespace liaison {

inline constexpr const char* kCustomerLanguagesFile = "客户语言.ini"; // UTF-8

struct CustomerLanguageRecord {
    std::string detected; // "es"; empty or "en" for English
    std::string fixed;    // empty: automatic
    friend bool operator==(const CustomerLanguageRecord&, const CustomerLanguageRecord&) = default;
};

// Keyed by the account's bytes (GbkText::bytes()).
using CustomerLanguageBook = std::map<std::string, CustomerLanguageRecord>;

// Nothing for a missing or unreadable file.
CustomerLanguageBook readCustomerLanguages(const GbkText& path);
// Atomic: a failure leaves the old file whole (and gives false).
bool writeCustomerLanguages(const GbkText& path, const CustomerLanguageBook& book);
// The file's path in the working folder.
GbkText customerLanguagesPath();

} // namespace liaison
