#pragma once
// The program's one network operation: a blocking HTTP/1.0 GET on libcurl.
// Safe to call from many threads at once.

#include "text/gbk_text.h"

#include <chrono>
#include <cstddef>

namespace liaison {

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{20000};
    // Past this many body bytes the fetch stops and what was read is returned.
    std::size_t bodyCap = 16u * 1024u * 1024u;
};

struct HttpResult {
    ByteBuffer body;
    // True when a response (any status) came back from the server; false
    // when nothing reached it or nothing came back.
    bool responded = false;
    long status = 0;
};

// One global initialisation for libcurl; call once in main() before any
// thread starts. httpFetch also does it lazily (thread-safely) if needed.
void httpGlobalInit();

// The URL's bytes go out as they are (raw query bytes), the fragment is not
// sent, redirects are followed, only http and https. Any failure gives an
// empty body; a read that breaks part-way gives the bytes read so far.
HttpResult httpFetch(const GbkText& url, const HttpOptions& options = {});
ByteBuffer httpGet(const GbkText& url);

// Makes every fetch in flight, and every later one, end at once with what
// it has. For shutdown: a poll stuck on a dead relay must not hold the exit.
void cancelAllFetches();

} // namespace liaison
