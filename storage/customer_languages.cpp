/*
 * Reads and writes the per-account language book as tab-separated lines in the program's code
 * page. readCustomerLanguages splits the file on LF, drops a trailing CR, and keeps only lines
 * with a non-empty account and two valid codes. writeCustomerLanguages emits the map in key order
 * with CR LF endings. Accounts pass through escape on writing and unescape on reading; both copy a
 * two-byte character whole, so its second byte is never taken for a tab or a backslash.
 */
#include "storage/customer_languages.h"

#include "text/diagnostic_log.h"
#include "text/file_ops.h"

#include <string_view>

namespace liaison {
namespace {

std::string escape(std::string_view account)
{
    std::string out;
    for (std::size_t i = 0; i < account.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(account[i]);
        // The trail byte of a two-byte character is never an escape's start.
        if (c >= 0x81 && c <= 0xFE && i + 1 < account.size()) {
            out += account.substr(i, 2);
            ++i;
            continue;
        }
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default: out += static_cast<char>(c);
        }
    }
    return out;
}

std::string unescape(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < field.size()) {
            out += field.substr(i, 2);
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < field.size()) {
            const char next = field[++i];
            // An unknown escape gives the character after the backslash, so "\x" reads as "x". A
            // backslash as the last byte is kept as it is.
            out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// A language code as stored: letters, digits and "-" only.
bool isCode(std::string_view code)
{
    for (const char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    // The empty code passes, which is how an empty fixed language (automatic) is read back.
    return code.size() <= 16;
}

} // namespace

CustomerLanguageBook readCustomerLanguages(const GbkText& path)
{
    CustomerLanguageBook book;
    const ByteBuffer bytes = readWholeFile(path);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // tab1 == 0 means an empty account, which the writer never produces.
        if (tab2 == std::string_view::npos || tab1 == 0)
            continue;
        const std::string_view detected = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string_view fixed = line.substr(tab2 + 1);
        if (!isCode(detected) || !isCode(fixed))
            continue;
        // A later line for the same account replaces an earlier one.
        book[unescape(line.substr(0, tab1))] = {std::string(detected), std::string(fixed)};
    }
    return book;
}

bool writeCustomerLanguages(const GbkText& path, const CustomerLanguageBook& book)
{
    ByteBuffer bytes;
    for (const auto& [account, record] : book) {
        if (account.empty())
            continue;
        bytes += escape(account) + '\t' + record.detected + '\t' + record.fixed + "\r\n";
    }
    if (writeWholeFile(path, bytes))
        return true;
    diag::warning("storage", "customer languages file not written");
    return false;
}

GbkText customerLanguagesPath()
{
    return gbk(kCustomerLanguagesFile);
}

} // namespace liaison
