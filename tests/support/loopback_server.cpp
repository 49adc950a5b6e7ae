#include "support/loopback_server.h"

#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace liaison::test {

namespace {

// cpp-httplib listens with a backlog of 5: a burst of more simultaneous
// connections loses SYNs and the clients retry a second later. Find our
// listening socket by its port and widen the backlog.
void widenBacklog(int port)
{
    // Scans descriptors 3 to 4095, past stdin, stdout and stderr; a descriptor that is not a
    // socket fails getsockopt and is skipped, and only listening sockets go on to the port check.
    for (int fd = 3; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t len = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening)
            continue;
        sockaddr_in addr{};
        socklen_t addrLen = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &addrLen) == 0 && addr.sin_family == AF_INET
            && ntohs(addr.sin_port) == port) {
            ::listen(fd, 128);
            return;
        }
    }
}

} // namespace

LoopbackServer::LoopbackServer()
{
    // Both routes match every path, so dispatch, not httplib's router, picks the handler and
    // records every request, unknown paths included.
    m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); });
    m_server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    widenBacklog(m_port);
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() is a no-op until the loop runs, so wait for it.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackServer::handle(const std::string& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[path] = std::move(handler);
}

void LoopbackServer::respond(const std::string& path, std::string body, int status)
{
    handle(path, [body = std::move(body), status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "text/plain");
    });
}

std::string LoopbackServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void LoopbackServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void LoopbackServer::dispatch(const httplib::Request& req, httplib::Response& res)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(RecordedRequest{req.method, req.target, req.path, req.version, req.headers});
        const auto it = m_handlers.find(req.path);
        if (it != m_handlers.end())
            handler = it->second;
    }
    if (!handler) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    // The handler was copied under the lock and runs after it is released, so a slow or held
    // handler blocks neither other requests nor handle().
    handler(req, res);
}

} // namespace liaison::test
