#include "net/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace liaison {

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr std::size_t kMaxPathAndQuery = 2047;
constexpr std::size_t kMaxHost = 255;

std::once_flag g_initOnce;

void ensureGlobalInit()
{
    std::call_once(g_initOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// One URL part as curl holds it, empty when absent.
std::string urlPart(CURLU* url, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value)
        return {};
    std::string out(value);
    curl_free(value);
    return out;
}

// Parses the URL strictly: no scheme guessing, only http and https, and the
// limits on host and path. The fragment is dropped here so it is never sent.
UrlPtr parseUrl(const GbkText& text)
{
    UrlPtr url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.bytes().c_str(), 0) != CURLUE_OK)
        return nullptr;
    const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https")
        return nullptr;
    const std::string host = urlPart(url.get(), CURLUPART_HOST);
    if (host.empty() || host.size() > kMaxHost)
        return nullptr;
    const std::string path = urlPart(url.get(), CURLUPART_PATH);
    const std::string query = urlPart(url.get(), CURLUPART_QUERY);
    const std::size_t pathAndQuery = path.size() + (query.empty() ? 0 : 1 + query.size());
    if (pathAndQuery > kMaxPathAndQuery)
        return nullptr;
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return url;
}

struct Transfer {
    ByteBuffer body;
    std::size_t cap = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::size_t room = transfer->cap - transfer->body.size();
    transfer->body.append(data, std::min(n, room));
    // Returning less than n makes curl stop the transfer.
    return n <= room ? n : 0;
}

// Checked by curl while it transfers, as a second line behind the wakeup:
// a cancelled transfer ends at curl's next progress tick at the latest.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* token = static_cast<const CancelToken*>(user);
    return token && token->isCancelled() ? 1 : 0;
}

// Runs one easy handle to its end on a private multi handle, so that the
// request's cancel token can wake the wait instead of waiting for curl's
// own progress tick. Returns curl's result for the transfer.
CURLcode runTransfer(CURL* easy, CancelToken* cancel)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    CURLcode outcome = CURLE_FAILED_INIT;
    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        std::unique_ptr<CancelToken::Registration> wakeOnCancel;
        if (cancel)
            wakeOnCancel = cancel->onCancel([multi] { curl_multi_wakeup(multi); });
        int running = 1;
        while (!(cancel && cancel->isCancelled())) {
            if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0)
                break;
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                outcome = message->data.result;
        }
        if (cancel && cancel->isCancelled())
            outcome = CURLE_ABORTED_BY_CALLBACK;
        // The registration ends before the multi handle goes, so a late
        // cancel() never wakes a freed handle.
        wakeOnCancel.reset();
        curl_multi_remove_handle(multi, easy);
    }
    curl_multi_cleanup(multi);
    return outcome;
}

HttpFailure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
    case CURLE_WRITE_ERROR: // our own body cap: what was read is the answer
        return HttpFailure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return HttpFailure::Unreachable;
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::TimedOut;
    case CURLE_ABORTED_BY_CALLBACK: return HttpFailure::Cancelled;
    default: return HttpFailure::Other;
    }
}

long millis(std::chrono::milliseconds d)
{
    return static_cast<long>(std::max<std::chrono::milliseconds::rep>(d.count(), 1));
}

} // namespace

void httpGlobalInit()
{
    ensureGlobalInit();
}

const char* describe(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::None: return "answered";
    case HttpFailure::BadUrl: return "bad address";
    case HttpFailure::Unreachable: return "unreachable";
    case HttpFailure::TimedOut: return "timed out";
    case HttpFailure::Cancelled: return "cancelled";
    case HttpFailure::Other: return "failed";
    }
    return "failed";
}

HttpResult httpFetch(const GbkText& url, const HttpOptions& options)
{
    HttpResult result;
    CancelToken* cancel = options.cancel.get();
    if (cancel && cancel->isCancelled()) {
        result.failure = HttpFailure::Cancelled;
        return result;
    }
    ensureGlobalInit();
    UrlPtr parsed = parseUrl(url);
    if (!parsed) {
        result.failure = HttpFailure::BadUrl;
        return result;
    }
    EasyPtr easy(curl_easy_init());
    if (!easy) {
        result.failure = HttpFailure::Other;
        return result;
    }

    Transfer transfer;
    transfer.cap = options.bodyCap;
    // Only these two headers beside Host (and the caller's); curl adds its
    // own "Accept: */*" only when none is given, so it is given once here.
    SlistPtr headers(curl_slist_append(nullptr, "Accept: */*"));
    for (const std::string& line : options.headers) {
        // Appending to a list that has a head returns that head, or null
        // when out of memory (the list is left as it was).
        if (!curl_slist_append(headers.get(), line.c_str())) {
            result.failure = HttpFailure::Other;
            return result;
        }
    }

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_CURLU, parsed.get());
    if (options.method == HttpOptions::Method::Post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, options.body.data());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Only a proxy the caller names is used: the relay is reached directly,
    // whatever the environment says.
    curl_easy_setopt(h, CURLOPT_PROXY, options.proxy.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, millis(options.connectTimeout));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, millis(options.totalTimeout));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, cancel);

    const CURLcode outcome = runTransfer(h, cancel);

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    result.responded = status > 0;
    result.body = std::move(transfer.body);
    curl_off_t retryAfter = 0;
    if (result.responded && curl_easy_getinfo(h, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
        result.retryAfter = std::chrono::seconds(retryAfter);
    if (!result.responded)
        result.failure = outcome == CURLE_OK ? HttpFailure::Other : failureOf(outcome);
    return result;
}

ByteBuffer httpGet(const GbkText& url)
{
    return httpFetch(url).body;
}

} // namespace liaison
