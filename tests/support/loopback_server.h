#pragma once
// An HTTP server on 127.0.0.1 (cpp-httplib) on a free port, serving from its
// own thread from construction to destruction. Handlers are chosen by the
// exact path (query excluded) and may be added or replaced at any time;
// unknown paths answer 404. Every request is recorded as it arrived.
//
// cpp-httplib decodes what it parses; `target` keeps the request-target as
// sent. For the exact bytes of the request line and headers, use
// RawHttpServer.

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace liaison::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as sent, undecoded
    std::string path;    // decoded path
    std::string version; // "HTTP/1.0"
    httplib::Headers headers;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Serves GET and POST requests for `path` with `handler`.
    void handle(const std::string& path, Handler handler);
    // Serves GET `path` with a fixed status and body ("text/plain").
    void respond(const std::string& path, std::string body, int status = 200);

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT", no trailing "/".
    std::string baseUrl() const;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    void clearRequests();

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);

    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::vector<RecordedRequest> m_requests;
};

} // namespace liaison::test
