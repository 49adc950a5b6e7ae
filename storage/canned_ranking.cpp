#include "storage/canned_ranking.h"

#include <algorithm>

namespace liaison {

namespace {

constexpr std::string_view kSlash = "/";
constexpr std::string_view kEnumerationComma = "\xE3\x80\x81"; // 、
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool endsWithSpace(std::string_view text)
{
    return text.empty() || text.back() == ' ' || text.ends_with(kIdeographicSpace);
}

} // namespace

std::optional<CannedQuery> findCannedQuery(std::string_view beforeCursor)
{
    // The query holds no space: the nearest space before the cursor bounds
    // the search for the "/".
    std::size_t from = 0;
    const std::size_t space = beforeCursor.rfind(' ');
    const std::size_t wide = beforeCursor.rfind(kIdeographicSpace);
    if (space != std::string_view::npos)
        from = space + 1;
    if (wide != std::string_view::npos)
        from = std::max(from, wide + kIdeographicSpace.size());
    const std::string_view word = beforeCursor.substr(from);
    // Only the word's first character may open the list: "a/b" is a
    // fraction, "苹果、香蕉" a list of fruit.
    for (const std::string_view trigger : {kSlash, kEnumerationComma}) {
        if (word.starts_with(trigger) && endsWithSpace(beforeCursor.substr(0, from)))
            return CannedQuery{from, std::string(word.substr(trigger.size()))};
    }
    return std::nullopt;
}

CannedReplyIndex::CannedReplyIndex(std::vector<CannedReply> replies)
    : m_replies(std::move(replies))
{
    m_codes.reserve(m_replies.size());
    m_texts.reserve(m_replies.size());
    for (const CannedReply& reply : m_replies) {
        m_codes.push_back(cannedCodeKey(reply.code));
        // A line break, which no query holds, keeps a query from matching
        // across the two texts.
        m_texts.push_back(cannedCodeKey(reply.chinese + '\n' + reply.english));
    }
}

std::vector<std::size_t> CannedReplyIndex::match(std::string_view query) const
{
    const std::string q = cannedCodeKey(query);
    std::vector<std::size_t> prefix;
    std::vector<std::size_t> inCode;
    std::vector<std::size_t> inText;
    for (std::size_t i = 0; i < m_codes.size(); ++i) {
        const std::string& code = m_codes[i];
        const std::size_t at = code.find(q);
        if (at == 0)
            prefix.push_back(i);
        else if (at != std::string::npos)
            inCode.push_back(i);
        else if (m_texts[i].find(q) != std::string::npos)
            inText.push_back(i);
    }
    prefix.insert(prefix.end(), inCode.begin(), inCode.end());
    prefix.insert(prefix.end(), inText.begin(), inText.end());
    return prefix;
}

} // namespace liaison
