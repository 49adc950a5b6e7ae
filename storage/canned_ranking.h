#pragma once
// Finding canned replies while the operator types: what "/code" is being
// typed before the cursor, and which replies match it, best first.
// Plain values, any thread; texts are UTF-8.

#include "storage/canned_replies.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

// The "/" (or the "、" a Chinese input method types for it) at the start of
// the line or after a space, and what follows it up to the cursor.
struct CannedQuery {
    std::size_t start = 0; // byte offset of the "/" or "、"
    std::string text;      // after it; never holds a space
};
std::optional<CannedQuery> findCannedQuery(std::string_view beforeCursor);

// The replies prepared for matching as the operator types: case folded once
// here, not once a key.
class CannedReplyIndex {
public:
    CannedReplyIndex() = default;
    explicit CannedReplyIndex(std::vector<CannedReply> replies);

    const std::vector<CannedReply>& replies() const { return m_replies; }

    // Indices of the matching replies: codes starting with the query, then
    // codes containing it, then replies whose Chinese or English holds it,
    // each group in the file's order. Letters match in either case. The
    // empty query matches every reply.
    std::vector<std::size_t> match(std::string_view query) const;

private:
    std::vector<CannedReply> m_replies;
    std::vector<std::string> m_codes; // lower case
    std::vector<std::string> m_texts; // Chinese, a line break, English; lower case
};

} // namespace liaison
