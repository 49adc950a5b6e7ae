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
std::atomic<bool> g_cancelled{false};

// Fetches in flight, so cancelAllFetches() can wake each one at once.
std::mutex g_activeMutex;
std::vector<CURLM*> g_active;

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

class ActiveFetch {
public:
    explicit ActiveFetch(CURLM* multi)
        : m_multi(multi)
    {
        std::lock_guard lock(g_activeMutex);
        g_active.push_back(multi);
    }
    ~ActiveFetch()
    {
        std::lock_guard lock(g_activeMutex);
        g_active.erase(std::find(g_active.begin(), g_active.end(), m_multi));
    }
    ActiveFetch(const ActiveFetch&) = delete;
    ActiveFetch& operator=(const ActiveFetch&) = delete;

private:
    CURLM* m_multi;
};

// Runs one easy handle to its end on a private multi handle, so that
// cancelAllFetches() can wake the wait instead of waiting for curl's own
// progress tick. The caller reads the body from the transfer.
void runTransfer(CURL* easy)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return;
    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        ActiveFetch active(multi);
        int running = 1;
        while (!g_cancelled.load()) {
            if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0)
                break;
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }
        curl_multi_remove_handle(multi, easy);
    }
    curl_multi_cleanup(multi);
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

HttpResult httpFetch(const GbkText& url, const HttpOptions& options)
{
    HttpResult result;
    if (g_cancelled.load())
        return result;
    ensureGlobalInit();
    UrlPtr parsed = parseUrl(url);
    if (!parsed)
        return result;
    EasyPtr easy(curl_easy_init());
    if (!easy)
        return result;

    Transfer transfer;
    transfer.cap = options.bodyCap;
    // Only these two headers beside Host; curl adds its own "Accept: */*"
    // only when none is given, so it is given once here.
    SlistPtr headers(curl_slist_append(nullptr, "Accept: */*"));

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_CURLU, parsed.get());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // The relay is reached directly; a proxy from the environment is ignored.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, millis(options.connectTimeout));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, millis(options.totalTimeout));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    runTransfer(h);

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    result.responded = status > 0;
    result.body = std::move(transfer.body);
    return result;
}

ByteBuffer httpGet(const GbkText& url)
{
    return httpFetch(url).body;
}

void cancelAllFetches()
{
    g_cancelled.store(true);
    std::lock_guard lock(g_activeMutex);
    for (CURLM* multi : g_active)
        curl_multi_wakeup(multi);
}

} // namespace liaison
