#pragma once
// The program's one network operation: a blocking HTTP/1.0 request on
// libcurl (a GET, or a POST for the translation engines' APIs).
// Safe to call from many threads at once.

#include "net/cancel_token.h"
#include "text/gbk_text.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace liaison {

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{20000};
    // Past this many body bytes the fetch stops and what was read is returned.
    std::size_t bodyCap = 16u * 1024u * 1024u;
    // The owner's stop switch; none means the fetch runs to its time-outs.
    std::shared_ptr<CancelToken> cancel;
    // A POST sends `body` as it is (no Content-Type unless a header gives
    // one); a GET sends no body.
    enum class Method { Get, Post } method = Method::Get;
    ByteBuffer body;
    // Extra "Name: value" lines. They may carry a key: never log them.
    std::vector<std::string> headers;
    // "http://host:port" or "socks5h://host:port" for this request alone.
    // Empty: straight to the server, whatever proxy the environment names.
    std::string proxy;
};

// Why a fetch brought no response.
enum class HttpFailure {
    None,        // a response came back (any status)
    BadUrl,      // refused before sending: not an http(s) URL, or too long
    Unreachable, // name not resolved, connection refused or reset
    TimedOut,    // no connection or no complete answer within the time-outs
    Cancelled,   // its cancel token was switched
    Other,       // anything else curl reported
};

// A short English name for logs ("timed out", "unreachable", ...).
const char* describe(HttpFailure failure);

struct HttpResult {
    ByteBuffer body;
    // True when a response (any status) came back from the server; false
    // when nothing reached it or nothing came back.
    bool responded = false;
    long status = 0;
    // Why nothing came back; None whenever responded is true.
    HttpFailure failure = HttpFailure::None;
    // The server's Retry-After (seconds, or a date turned into seconds from
    // now), when it sent one.
    std::optional<std::chrono::seconds> retryAfter;
};

// One global initialisation for libcurl; call once in main() before any
// thread starts. httpFetch also does it lazily (thread-safely) if needed.
void httpGlobalInit();

// The URL's bytes go out as they are (raw query bytes), the fragment is not
// sent, redirects are followed, only http and https. Any failure gives an
// empty body; a read that breaks part-way gives the bytes read so far.
HttpResult httpFetch(const GbkText& url, const HttpOptions& options = {});
ByteBuffer httpGet(const GbkText& url);

} // namespace liaison
