#pragma once
// A local stand-in for the chat relay, the profile server and the
// translation services (the Google web interface, LibreTranslate, DeepL and
// Baidu), on 127.0.0.1. Tests run it in-process; the relay-sim program wraps
// it for people.

#include "placeholder_mangling.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace relaysim {

enum class FaultKind {
    None,        // answer normally
    Hang,        // never answer (until reset or stop)
    Status,      // answer the given status with a small error page
    Garbage,     // binary bytes, NULs included
    InvalidUtf8, // a marked answer with malformed UTF-8 in it
    Huge,        // a marked answer of the given number of megabytes
    NoMarker,    // a relay page's message without the relay marker
    Body,        // exactly the given body, status 200
    Delay,       // answer normally, after the given number of milliseconds
    // The translation services' refusals, each in the shape of the service
    // the path belongs to (the plain web shapes on other paths):
    RateLimit, // too many requests, with Retry-After when retryAfter is set
    Quota,     // the account's allowance is used up
    BadKey,    // the key or account is refused
    Captcha,   // status 200 with an "unusual traffic" captcha page
};

struct Fault {
    FaultKind kind = FaultKind::None;
    int status = 500;
    std::size_t megabytes = 1;
    std::string body{};
    int delayMs = 0;
    // Seconds sent as Retry-After with a RateLimit; none when empty.
    std::optional<int> retryAfter{};
};

// The credentials the translation fakes accept. The defaults are the ones
// relay-sim --help shows, so people can point the program at them.
struct EngineKeys {
    std::string deepl = "relay-sim-deepl-key:fx";
    std::string baiduAppid = "20260000000001";
    std::string baiduKey = "relay-sim-baidu-key";
    // Empty: LibreTranslate asks for no key.
    std::string libreTranslate;
};

struct RecordedRequest {
    std::string method;
    std::string target; // raw, as it came on the request line
    long long ms = 0;   // arrival, milliseconds since the simulator started
    std::string body;   // once answered by a page; empty for a fault's answer
};

// One line of an account's conversation, for the customer page.
struct ChatLine {
    bool fromCustomer = false;
    std::string text; // UTF-8
};

class RelaySimulator {
public:
    RelaySimulator();
    ~RelaySimulator();
    RelaySimulator(const RelaySimulator&) = delete;
    RelaySimulator& operator=(const RelaySimulator&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port) on threads of its
    // own. False when the port cannot be bound.
    bool start(int port = 0);
    // Releases hanging requests and stops serving; safe to call twice.
    void stop();
    int port() const;
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;
    // The endpoints.ini that points the program at this simulator: its
    // account profiles, its translation fakes and its about page.
    std::string endpointsIni() const;

    // The raw body a relay page ("api.asp" or "api2.asp") answers.
    void setAnswer(const std::string& account, const std::string& page, const std::string& body);
    std::string answer(const std::string& account, const std::string& page) const;
    // A message typed on the customer page: "[tobrin]" + text on "api2.asp".
    void customerSays(const std::string& account, const std::string& text);
    std::vector<ChatLine> conversation(const std::string& account) const;

    // What every translation fake does to the placeholders in its answers
    // from now on (until reset).
    void setMangling(Mangling mangling);
    Mangling mangling() const;

    // Replaces the credentials the translation fakes accept.
    void setEngineKeys(EngineKeys keys);
    EngineKeys engineKeys() const;

    // Faults by decoded path ("/relay/abc/api2.asp", "/user/abc.txt").
    void setFault(const std::string& path, Fault fault);
    // Every request but the control ones, in order of arrival.
    std::vector<RecordedRequest> requests() const;
    // Now on the clock of RecordedRequest::ms, so a caller can set its own
    // events beside the arrivals.
    long long nowMs() const;
    // On by default; long runs (benchmarks) switch it off to stay flat.
    void setRecordRequests(bool record);
    // Forgets answers, conversations, faults and requests; ends hangs; the
    // engine keys go back to their defaults and the placeholders are left alone.
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace relaysim
