#pragma once
// A minimal HTTP server on 127.0.0.1 on raw sockets, for tests that must see
// or send exact bytes. It records each request's head (request line and
// headers up to and including the blank line) byte for byte, and the body its
// Content-Length announces (if any) apart from it, then asks the
// responder what to send: the exact bytes, after which the connection is
// closed, or nothing at all, in which case the connection stays open and
// silent until the server is destroyed (a peer that never answers).
// Connections are served concurrently, each on its own thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace liaison::test {

// A port on 127.0.0.1 that nothing listens on just now (bound, read, let go):
// a connection there is refused, and a fake service may start on it.
int unusedLoopbackPort();

class RawHttpServer {
public:
    // Gets the raw request head; returns the raw response, or nullopt to
    // never answer.
    using Responder = std::function<std::optional<std::string>(const std::string& requestHead)>;

    explicit RawHttpServer(Responder responder = answer(200, "OK"));
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    void setResponder(Responder responder);

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT", no trailing "/".
    std::string baseUrl() const;

    // Raw heads of every request so far, in order of arrival.
    std::vector<std::string> requests() const;
    // Bodies of every request so far, in the same order ("" for none).
    std::vector<std::string> bodies() const;
    // Waits up to `timeoutMs` until at least `count` requests have arrived.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000) const;

    // "HTTP/1.0 <status> X", Content-Length, the body; connection closes.
    static std::string response(int status, std::string_view body);
    static Responder answer(int status, std::string body);
    static Responder neverAnswer();

private:
    void acceptLoop();
    void serve(int fd);

    int m_listenFd = -1;
    int m_port = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Responder m_responder;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_bodies;
    std::vector<std::thread> m_connections;
};

} // namespace liaison::test
