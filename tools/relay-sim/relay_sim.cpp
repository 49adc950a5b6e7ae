/*
 * Runs a local HTTP server that stands in for the relay pages, the profile server, the demo
 * translator and several translation APIs, plus a /control interface that tests drive. All mutable
 * state lives in Impl behind one mutex: accounts, the fault table, recorded requests, engine keys
 * and the mangling mode. That state is written both by RelaySimulator's methods and by route
 * handlers on the server's pool threads. Every request outside /control/ first passes the
 * pre-routing hook, which records it and may answer it from the fault table before any route runs;
 * the post-routing hook then attaches the body to that record. The object is constructed, started
 * to bind a loopback port, and stopped, which the destructor also does.
 */
#include "relay_sim.h"

#include "engine_fakes.h"
#include "phrasebook.h"
#include "sim_pages.h"
#include "text/codepage.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace relaysim {

namespace {

// Prefixed to answers written for accounts and to the invalid-utf8 and huge fault bodies; the
// no-marker fault removes it from relay page answers.
const std::string kMarker = "[tobrin]";
// Hung requests hold a server thread each; plenty keep the rest serving.
constexpr std::size_t kServerThreads = 48;
// The longest a hang fault holds a request before answering anyway.
constexpr auto kLongestHang = std::chrono::minutes(10);
// Upper bound applied to a huge fault's size when /control/fault stores it.
constexpr std::size_t kLargestBodyMb = 256;

// Per-account state: the bodies its two relay pages return and the chat history both sides added.
struct Account {
    std::string operatorAnswer; // api.asp
    std::string customerAnswer; // api2.asp
    std::vector<ChatLine> conversation;
};

// Returns the same 512 bytes on each call: byte i is (i*37+11) mod 256, so the bytes start 11, 48,
// 85. Since 37 is odd, the first 256 bytes take every value once.
std::string garbageBytes()
{
    std::string bytes;
    for (int i = 0; i < 512; ++i)
        bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

// known tells "none", a real kind, apart from an unknown name, since both return FaultKind::None.
FaultKind faultKindByName(const std::string& name, bool& known)
{
    static const std::map<std::string, FaultKind> kinds{
        {"none", FaultKind::None},
        {"hang", FaultKind::Hang},
        {"status", FaultKind::Status},
        {"garbage", FaultKind::Garbage},
        {"invalid-utf8", FaultKind::InvalidUtf8},
        {"huge", FaultKind::Huge},
        {"no-marker", FaultKind::NoMarker},
        {"body", FaultKind::Body},
        {"delay", FaultKind::Delay},
        {"rate-limit", FaultKind::RateLimit},
        {"quota", FaultKind::Quota},
        {"bad-key", FaultKind::BadKey},
        {"captcha", FaultKind::Captcha},
    };
    auto it = kinds.find(name);
    known = it != kinds.end();
    return known ? it->second : FaultKind::None;
}

std::string jsonText(const nlohmann::json& value)
{
    // Invalid UTF-8 in strings is replaced rather than making dump throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EngineRequest engineRequest(const httplib::Request& request, Mangling mangling)
{
    // Packs what the engine fakes are given: the request's parameters, two headers (empty when
    // absent), the body, and the current mangling mode.
    return {request.params, request.get_header_value("Authorization"), request.get_header_value("Content-Type"),
        request.body, mangling};
}

void sendAnswer(httplib::Response& response, const EngineAnswer& answer)
{
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType.c_str());
}

} // namespace

struct RelaySimulator::Impl {
    httplib::Server server;
    std::thread listener;
    int port = 0;
    // Time origin for the ms of recorded requests and for nowMs, so both count from construction.
    const std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();

    // Guards every field below; hangReleased waits on it.
    mutable std::mutex mutex;
    std::condition_variable hangReleased;
    // Bumped by each reset; a hang remembers its value at start and is released when it changes.
    unsigned long resetCount = 0;
    // Set by stop and never cleared, so a hang started afterwards returns at once.
    bool stopping = false;
    bool recording = true;
    std::map<std::string, Account> accounts;
    std::map<std::string, Fault> faults;
    std::vector<RecordedRequest> requests;
    EngineKeys engineKeys;
    Mangling mangling = Mangling::None;

    void installRoutes();
    bool applyFault(const httplib::Request& request, httplib::Response& response);
    std::string profile(const std::string& account) const;
    void hang();
    // Clears accounts (with their conversations), faults, records, engine keys and mangling,
    // keeping recording and stopping as they were.
    void resetAll()
    {
        {
            std::lock_guard lock(mutex);
            accounts.clear();
            faults.clear();
            requests.clear();
            engineKeys = EngineKeys();
            mangling = Mangling::None;
            ++resetCount;
        }
        // Notified after the unlock, waking every hang so each sees the changed resetCount and
        // returns.
        hangReleased.notify_all();
    }
    void setAnswer(const std::string& account, const std::string& page, const std::string& body)
    {
        std::lock_guard lock(mutex);
        // operator[] creates the account, and any page other than "api.asp" sets the customer
        // answer.
        Account& a = accounts[account];
        (page == "api.asp" ? a.operatorAnswer : a.customerAnswer) = body;
    }
    void setEngineKeys(EngineKeys keys)
    {
        std::lock_guard lock(mutex);
        engineKeys = std::move(keys);
    }
    Mangling currentMangling() const
    {
        std::lock_guard lock(mutex);
        return mangling;
    }
    EngineKeys currentEngineKeys() const
    {
        std::lock_guard lock(mutex);
        return engineKeys;
    }
    void setFault(const std::string& path, Fault fault)
    {
        std::lock_guard lock(mutex);
        // Kind None removes the path's entry; any other kind replaces the earlier fault for that
        // path.
        if (fault.kind == FaultKind::None)
            faults.erase(path);
        else
            faults[path] = std::move(fault);
    }
    void record(const httplib::Request& request)
    {
        const auto ms
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - created);
        std::lock_guard lock(mutex);
        // Cleared first so a request arriving while recording is off cannot attach its body to an
        // older record.
        t_recorded = SIZE_MAX;
        if (recording) {
            // The index is kept per thread, since each request runs its hooks and handler on one
            // pool thread.
            t_recorded = requests.size();
            requests.push_back({request.method, request.target, ms.count(), {}});
        }
    }
    // A request's body is read after routing: it joins its record once the
    // handler has run, on the same thread.
    void recordBody(const httplib::Request& request)
    {
        std::lock_guard lock(mutex);
        // Checked against size and target because a reset can clear the list, and later requests
        // refill it, between record and recordBody.
        if (t_recorded < requests.size() && requests[t_recorded].target == request.target)
            requests[t_recorded].body = request.body;
        t_recorded = SIZE_MAX;
    }
    static thread_local std::size_t t_recorded;
};

thread_local std::size_t RelaySimulator::Impl::t_recorded = SIZE_MAX;

RelaySimulator::RelaySimulator()
    : m_impl(std::make_unique<Impl>())
{
    // Installed in the constructor, before start() can make the server listen.
    m_impl->server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    m_impl->installRoutes();
}

RelaySimulator::~RelaySimulator()
{
    stop();
}

bool RelaySimulator::start(int port)
{
    Impl& d = *m_impl;
    // A second start while the listener thread exists is refused.
    if (d.listener.joinable())
        return false;
    if (port == 0) {
        // Port 0 lets the system pick a free port, which bind_to_any_port returns, non-positive on
        // failure; both branches bind only the loopback address.
        d.port = d.server.bind_to_any_port("127.0.0.1");
        if (d.port <= 0)
            return false;
    } else {
        if (!d.server.bind_to_port("127.0.0.1", port))
            return false;
        d.port = port;
    }
    // The lambda captures Impl by reference; m_impl outlives the thread because stop(), called
    // from the destructor, joins it.
    d.listener = std::thread([&d] { d.server.listen_after_bind(); });
    // The socket already listens; waiting for the loop keeps an early
    // stop() from missing it.
    while (!d.server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void RelaySimulator::stop()
{
    Impl& d = *m_impl;
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    // stopping is set and hangs are woken before server.stop, so handlers blocked in hang return
    // instead of waiting up to kLongestHang.
    d.hangReleased.notify_all();
    // Only a started server is stopped and joined; a second stop skips this.
    if (d.listener.joinable()) {
        d.server.stop();
        d.listener.join();
    }
}

int RelaySimulator::port() const
{
    return m_impl->port;
}

long long RelaySimulator::nowMs() const
{
    // Measured from the same origin as RecordedRequest::ms, so tests can compare the two.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_impl->created)
        .count();
}

std::string RelaySimulator::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + "/";
}

std::string RelaySimulator::endpointsIni() const
{
    const std::string base = baseUrl();
    return "profile_base_url=" + base + "user/\ntranslation_host=127.0.0.1:" + std::to_string(m_impl->port)
        + "\nmaker_page_url=" + base + "about\n";
}

void RelaySimulator::setAnswer(const std::string& account, const std::string& page, const std::string& body)
{
    m_impl->setAnswer(account, page, body);
}

std::string RelaySimulator::answer(const std::string& account, const std::string& page) const
{
    std::lock_guard lock(m_impl->mutex);
    // Uses find, so asking about an unknown account creates nothing and returns an empty string.
    auto it = m_impl->accounts.find(account);
    if (it == m_impl->accounts.end())
        return {};
    return page == "api.asp" ? it->second.operatorAnswer : it->second.customerAnswer;
}

void RelaySimulator::customerSays(const std::string& account, const std::string& text)
{
    std::lock_guard lock(m_impl->mutex);
    Account& a = m_impl->accounts[account];
    // Same effect as POST /chat/<account>/say: api2.asp now returns the marker plus text, and the
    // line joins the history as the customer's.
    a.customerAnswer = kMarker + text;
    a.conversation.push_back({true, text});
}

std::vector<ChatLine> RelaySimulator::conversation(const std::string& account) const
{
    std::lock_guard lock(m_impl->mutex);
    auto it = m_impl->accounts.find(account);
    return it == m_impl->accounts.end() ? std::vector<ChatLine>{} : it->second.conversation;
}

void RelaySimulator::setMangling(Mangling mangling)
{
    std::lock_guard lock(m_impl->mutex);
    // Read by each translation route at request time, so a change affects the next request.
    m_impl->mangling = mangling;
}

Mangling RelaySimulator::mangling() const
{
    return m_impl->currentMangling();
}

void RelaySimulator::setEngineKeys(EngineKeys keys)
{
    m_impl->setEngineKeys(std::move(keys));
}

EngineKeys RelaySimulator::engineKeys() const
{
    return m_impl->currentEngineKeys();
}

void RelaySimulator::setFault(const std::string& path, Fault fault)
{
    m_impl->setFault(path, std::move(fault));
}

std::vector<RecordedRequest> RelaySimulator::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

void RelaySimulator::setRecordRequests(bool record)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->recording = record;
}

void RelaySimulator::reset()
{
    m_impl->resetAll();
}

void RelaySimulator::Impl::hang()
{
    std::unique_lock lock(mutex);
    const unsigned long atStart = resetCount;
    // Returns on stop, on any reset made after the hang began, or after kLongestHang, whichever
    // comes first; the predicate guards against spurious wakeups.
    hangReleased.wait_for(lock, kLongestHang, [&] { return stopping || resetCount != atStart; });
}

std::string RelaySimulator::Impl::profile(const std::string& account) const
{
    // Sixteen lines, each ended by CR LF; line 3 leads back to this relay.
    std::vector<std::string> lines(16, "-");
    lines[0] = "Liaison relay simulator profile";
    lines[1] = account;
    lines[2] = "http://127.0.0.1:" + std::to_string(port) + "/relay/";
    lines[3] = "本地模拟账号 " + account;
    lines[4] = "线路正常";
    std::string utf8;
    for (const std::string& line : lines)
        utf8 += line + "\r\n";
    // The CR LF lines are converted to GBK bytes, matching the route's charset=gbk content type.
    return liaison::utf8ToGbk(utf8).bytes();
}

// Answers from the fault table when one is set for the path. True when
// the request has been answered.
bool RelaySimulator::Impl::applyFault(const httplib::Request& request, httplib::Response& response)
{
    // Copied under the lock and acted on without it, so a hang or delay does not block other
    // requests or the control routes.
    Fault fault;
    {
        std::lock_guard lock(mutex);
        // Looked up by path without the query string, so a fault hits every query on that path.
        auto it = faults.find(request.path);
        if (it == faults.end())
            return false;
        fault = it->second;
    }
    switch (fault.kind) {
    case FaultKind::None:
    // NoMarker lets routing continue; the relay page handler checks the table itself and strips
    // the marker.
    case FaultKind::NoMarker: // handled by the relay pages themselves
        return false;
    case FaultKind::Hang:
        hang();
        // A released hang still answers, with 503, whether stop, a reset or the timeout released
        // it.
        response.status = 503;
        response.set_content("released", "text/plain");
        return true;
    case FaultKind::Status:
        response.status = fault.status;
        response.set_content("<html><body><h1>Error " + std::to_string(fault.status)
                + "</h1><p>The simulator was told to fail here.</p></body></html>",
            "text/html");
        return true;
    case FaultKind::Garbage: response.set_content(garbageBytes(), "application/octet-stream"); return true;
    case FaultKind::InvalidUtf8:
        response.set_content(kMarker + "bad \xFF\xFE bytes \xE4\xBD end \xC3", "text/plain");
        return true;
    case FaultKind::Huge: {
        std::string body = kMarker;
        // The body keeps the marker at its start and is padded with 'x' to exactly megabytes MiB:
        // mb=2 gives 2,097,152 bytes, while mb=0 resizes to nothing, dropping the marker too.
        body.resize(fault.megabytes * 1024 * 1024, 'x');
        response.set_content(std::move(body), "text/plain");
        return true;
    }
    case FaultKind::Body: response.set_content(fault.body, "text/plain"); return true;
    // Delay only sleeps, then returns false, so the normal route still answers, late.
    case FaultKind::Delay: std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs)); return false;
    case FaultKind::RateLimit:
    case FaultKind::Quota:
    case FaultKind::BadKey:
    case FaultKind::Captcha:
        sendAnswer(response, refusalAnswer(engineAt(request.path), fault.kind));
        // Retry-After is added only for rate-limit, and only when the control request gave
        // retry-after.
        if (fault.kind == FaultKind::RateLimit && fault.retryAfter)
            response.set_header("Retry-After", std::to_string(*fault.retryAfter));
        return true;
    }
    return false;
}

void RelaySimulator::Impl::installRoutes()
{
    using httplib::Request;
    using httplib::Response;
    using httplib::Server;

    server.set_post_routing_handler([this](const Request& request, Response&) { recordBody(request); });
    server.set_pre_routing_handler([this](const Request& request, Response& response) {
        // Control paths skip recording and the fault table, so faults never apply to them and they
        // never appear in the record list.
        if (request.path.rfind("/control/", 0) == 0)
            return Server::HandlerResponse::Unhandled;
        record(request);
        // Handled ends the request with the fault's response; Unhandled passes it on to the
        // routes.
        return applyFault(request, response) ? Server::HandlerResponse::Handled : Server::HandlerResponse::Unhandled;
    });

    // --- The relay pages ---
    server.Get(R"(/relay/([^/]+)/(api2?\.asp))", [this](const Request& request, Response& response) {
        const std::string account = request.matches[1];
        // The pattern matches both api.asp and api2.asp; api.asp returns the operator answer and
        // api2.asp the customer answer.
        const bool operatorPage = request.matches[2] == "api.asp";
        std::string body;
        bool noMarker = false;
        {
            std::lock_guard lock(mutex);
            // accounts[] creates an empty account on the first poll, so an unknown account answers
            // an empty body and then appears on the index page.
            const Account& a = accounts[account];
            body = operatorPage ? a.operatorAnswer : a.customerAnswer;
            auto fault = faults.find(request.path);
            noMarker = fault != faults.end() && fault->second.kind == FaultKind::NoMarker;
        }
        if (noMarker) {
            // Every occurrence is removed, searching again from the start after each erase.
            for (auto at = body.find(kMarker); at != std::string::npos; at = body.find(kMarker))
                body.erase(at, kMarker.size());
        }
        response.set_content(body, "text/html; charset=utf-8");
    });
    server.Get(R"(/relay/([^/]+)/send\.asp)", [this](const Request& request, Response& response) {
        const std::string account = request.matches[1];
        // Only id=admin with a key parameter is accepted, and the key's value is the operator's
        // reply; a refusal still has status 200, with body "no".
        if (request.get_param_value("id") != "admin" || !request.has_param("key")) {
            response.set_content("no", "text/plain");
            return;
        }
        const std::string reply = request.get_param_value("key");
        {
            std::lock_guard lock(mutex);
            Account& a = accounts[account];
            a.operatorAnswer = kMarker + reply;
            a.conversation.push_back({false, reply});
        }
        response.set_content("ok", "text/plain");
    });

    // --- The profile server ---
    server.Get(R"(/user/(.+)\.txt)", [this](const Request& request, Response& response) {
        // The name is everything between /user/ and .txt, slashes included.
        response.set_content(profile(request.matches[1]), "text/plain; charset=gbk");
    });

    // --- The demo translator ---
    server.Get("/translate_a/single", [this](const Request& request, Response& response) {
        // Defaults are source auto and target en; a missing q translates the empty string, which
        // gives an empty translation.
        const std::string source = request.has_param("sl") ? request.get_param_value("sl") : "auto";
        const std::string target = request.has_param("tl") ? request.get_param_value("tl") : "en";
        response.set_content(translationAnswer(request.get_param_value("q"), source, target, currentMangling()),
            "application/json; charset=utf-8");
    });

    // --- The translation APIs, in each service's request shape ---
    server.Post("/translate", [this](const Request& request, Response& response) {
        // Mangling and keys are read for each request, so control changes take effect on the next
        // call.
        sendAnswer(response, libreTranslateAnswer(engineRequest(request, currentMangling()), currentEngineKeys()));
    });
    // What a LibreTranslate server offers; the fault table makes it answer
    // another list, garbage, an error status or nothing.
    server.Get("/languages",
        [](const Request&, Response& response) { sendAnswer(response, libreTranslateLanguagesAnswer()); });
    server.Post("/v2/translate", [this](const Request& request, Response& response) {
        sendAnswer(response, deeplAnswer(engineRequest(request, currentMangling()), currentEngineKeys()));
    });
    const auto baidu = [this](const Request& request, Response& response) {
        sendAnswer(response, baiduAnswer(engineRequest(request, currentMangling()), currentEngineKeys()));
    };
    // Baidu's path answers the same way to GET and POST.
    server.Get("/api/trans/vip/translate", baidu);
    server.Post("/api/trans/vip/translate", baidu);

    // --- Pages for people ---
    server.Get("/", [this](const Request&, Response& response) {
        std::vector<std::string> names;
        {
            std::lock_guard lock(mutex);
            for (const auto& [name, account] : accounts)
                names.push_back(name);
        }
        response.set_content(indexPage(names), "text/html; charset=utf-8");
    });
    server.Get("/about",
        [](const Request&, Response& response) { response.set_content(aboutPage(), "text/html; charset=utf-8"); });
    // With the optional trailing slash this matches /chat/<name> and /chat/<name>/, but not the
    // conversation path, which has a further segment.
    server.Get(R"(/chat/([^/]+)/?)", [](const Request& request, Response& response) {
        response.set_content(customerPage(request.matches[1]), "text/html; charset=utf-8");
    });
    server.Get(R"(/chat/([^/]+)/conversation)", [this](const Request& request, Response& response) {
        nlohmann::json lines = nlohmann::json::array();
        {
            std::lock_guard lock(mutex);
            // accounts[] creates the account if the page asks before anyone has spoken.
            for (const ChatLine& line : accounts[request.matches[1]].conversation)
                lines.push_back({{"customer", line.fromCustomer}, {"text", line.text}});
        }
        response.set_content(jsonText(lines), "application/json");
    });
    server.Post(R"(/chat/([^/]+)/say)", [this](const Request& request, Response& response) {
        const std::string account = request.matches[1];
        {
            std::lock_guard lock(mutex);
            Account& a = accounts[account];
            // The raw body is the customer's text.
            a.customerAnswer = kMarker + request.body;
            a.conversation.push_back({true, request.body});
        }
        response.set_content("ok", "text/plain");
    });

    // --- Control interface for tests ---
    server.Post("/control/reset", [this](const Request&, Response& response) {
        resetAll();
        response.set_content("ok", "text/plain");
    });
    server.Post("/control/answer", [this](const Request& request, Response& response) {
        const std::string page = request.get_param_value("page");
        // Both parameters are required and page must name one of the two relay pages, since
        // setAnswer would send any other page to the customer answer.
        if (!request.has_param("account") || (page != "api.asp" && page != "api2.asp")) {
            response.status = 400;
            response.set_content("account and page=api.asp|api2.asp required", "text/plain");
            return;
        }
        setAnswer(request.get_param_value("account"), page, request.body);
        response.set_content("ok", "text/plain");
    });
    server.Get("/control/requests", [this](const Request&, Response& response) {
        nlohmann::json list = nlohmann::json::array();
        {
            std::lock_guard lock(mutex);
            // Bodies stay out of this list; requests() returns them.
            for (const RecordedRequest& r : requests)
                list.push_back({{"method", r.method}, {"target", r.target}, {"ms", r.ms}});
        }
        response.set_content(jsonText(list), "application/json");
    });
    server.Post("/control/fault", [this](const Request& request, Response& response) {
        bool known = false;
        Fault fault;
        // Parsed before the checks, so an unknown kind and a missing path give the same 400.
        fault.kind = faultKindByName(request.get_param_value("kind"), known);
        if (!request.has_param("path") || !known) {
            response.status = 400;
            response.set_content("path and kind=none|hang|status|garbage|invalid-utf8|huge|no-marker|body|delay"
                                 "|rate-limit|quota|bad-key|captcha required",
                "text/plain");
            return;
        }
        try {
            // stoi and stoul throw on non-numbers and out-of-range values, which the catch turns
            // into 400.
            if (request.has_param("status"))
                fault.status = std::stoi(request.get_param_value("status"));
            if (request.has_param("mb"))
                fault.megabytes = std::stoul(request.get_param_value("mb"));
            if (request.has_param("ms"))
                fault.delayMs = std::clamp(std::stoi(request.get_param_value("ms")), 0, 60000);
            if (request.has_param("retry-after"))
                fault.retryAfter = std::max(std::stoi(request.get_param_value("retry-after")), 0);
        } catch (const std::exception&) {
            response.status = 400;
            response.set_content("status, mb, ms and retry-after are numbers", "text/plain");
            return;
        }
        // The cap applies after parsing: mb=1000 is stored as 256, and so is "-1", which stoul
        // wraps to the largest value.
        fault.megabytes = std::min(fault.megabytes, kLargestBodyMb);
        // The request body is the answer for the body kind, and it is stored whatever the kind.
        fault.body = request.body;
        // Kind none removes the path's fault through setFault.
        setFault(request.get_param_value("path"), std::move(fault));
        response.set_content("ok", "text/plain");
    });
    server.Post("/control/mangle", [this](const Request& request, Response& response) {
        const std::optional<Mangling> kind = manglingByName(request.get_param_value("kind"));
        if (!kind) {
            response.status = 400;
            response.set_content("kind=none|reorder|spaces|full-width|letters|drop|double required", "text/plain");
            return;
        }
        std::lock_guard lock(mutex);
        // Takes effect at once for the demo translator and the engine routes.
        mangling = *kind;
        response.set_content("ok", "text/plain");
    });
    server.Post("/control/engine-keys", [this](const Request& request, Response& response) {
        static const std::map<std::string, std::string EngineKeys::*> names{
            {"deepl", &EngineKeys::deepl},
            {"baidu.appid", &EngineKeys::baiduAppid},
            {"baidu.key", &EngineKeys::baiduKey},
            {"libretranslate", &EngineKeys::libreTranslate},
        };
        // Every parameter must be one of the four names; an unknown one rejects the whole request
        // before any key changes.
        const bool allKnown = std::all_of(request.params.begin(), request.params.end(),
            [](const auto& param) { return names.contains(param.first); });
        if (request.params.empty() || !allKnown) {
            response.status = 400;
            response.set_content("one or more of deepl, baidu.appid, baidu.key, libretranslate required", "text/plain");
            return;
        }
        // The keys themselves are never echoed.
        std::lock_guard lock(mutex);
        for (const auto& [name, value] : request.params)
            engineKeys.*names.at(name) = value;
        response.set_content("ok", "text/plain");
    });
}

} // namespace relaysim
