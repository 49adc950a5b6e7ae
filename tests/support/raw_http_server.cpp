/*
 * Implements a loopback HTTP server on plain sockets. The constructor binds port 0, reads back the
 * chosen port and starts acceptLoop, which gives each accepted connection its own thread running
 * serve. serve reads the head up to the blank line, then the body that Content-Length announces,
 * records both under the mutex, notifies waiters and calls a copy of the responder. Every wait
 * polls in 20 ms steps or waits on m_changed and checks m_stopping, so the destructor can set it
 * and join all threads.
 */
#include "support/raw_http_server.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace liaison::test {

// Binding port 0 lets the kernel pick a free port, which is read back before the socket closes;
// nothing keeps that port reserved afterwards.
int unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

namespace {

constexpr int kPollMs = 20;

// Loops because send may write only part of the bytes; MSG_NOSIGNAL turns a closed peer into a
// failed send (false) instead of a SIGPIPE.
bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The Content-Length a request head announces; 0 when it has none.
std::size_t contentLength(const std::string& head)
{
    std::string lower = head;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Searching for the "\r\n" before the name skips the request line, so only a header line
    // matches; 17 is the length of "\r\ncontent-length:", and strtoul skips the spaces after it,
    // e.g. "Content-Length: 5" gives 5.
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return static_cast<std::size_t>(std::strtoul(lower.c_str() + at + 17, nullptr, 10));
}

// Receives into `into` until `enough(into)`, the peer ends, or the server
// is stopping; never blocks longer than one short poll between checks.
template <typename Enough>
void receiveUntil(int fd, std::string& into, const std::atomic<bool>& stopping, Enough enough)
{
    char buf[4096];
    while (!stopping && !enough(into)) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or poll error only loops back to check stopping and enough again.
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        into.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

RawHttpServer::RawHttpServer(Responder responder)
    : m_responder(std::move(responder))
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 64) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listenFd);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    m_port = ntohs(addr.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

RawHttpServer::~RawHttpServer()
{
    {
        // Under the lock, so a silent connection cannot miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // No new connection threads start once the accept loop has ended.
    for (std::thread& t : m_connections)
        t.join();
    ::close(m_listenFd);
}

void RawHttpServer::setResponder(Responder responder)
{
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

std::string RawHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> RawHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> RawHttpServer::bodies() const
{
    std::lock_guard lock(m_mutex);
    return m_bodies;
}

bool RawHttpServer::waitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Woken by serve after each recorded request; the predicate also covers spurious wake-ups.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

std::string RawHttpServer::response(int status, std::string_view body)
{
    // HTTP/1.0 with a Content-Length lets the client read exactly the body, and the close that
    // follows ends the exchange.
    return "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Type: text/plain\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

RawHttpServer::Responder RawHttpServer::answer(int status, std::string body)
{
    return [status, body = std::move(body)](
               const std::string&) -> std::optional<std::string> { return response(status, body); };
}

RawHttpServer::Responder RawHttpServer::neverAnswer()
{
    return [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
}

void RawHttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

void RawHttpServer::serve(int fd)
{
    std::string head;
    receiveUntil(fd, head, m_stopping, [](const std::string& h) { return h.find("\r\n\r\n") != std::string::npos; });
    const std::size_t end = head.find("\r\n\r\n");
    // When the head never completed, because the peer ended or the server is stopping, nothing is
    // recorded and the connection is just closed.
    if (end != std::string::npos) {
        // Bytes read past the blank line already belong to the body, so they move there and are
        // cut from the head.
        std::string body = head.substr(end + 4);
        head.resize(end + 4);
        const std::size_t wanted = contentLength(head);
        // With no Content-Length, wanted is 0 and this returns at once; bytes beyond the announced
        // length that arrived in the same read stay in the body.
        receiveUntil(fd, body, m_stopping, [wanted](const std::string& b) { return b.size() >= wanted; });
        Responder responder;
        {
            std::lock_guard lock(m_mutex);
            m_bodies.push_back(std::move(body));
            m_requests.push_back(head);
            // Copied under the lock so that setResponder can replace it while this request is
            // being served.
            responder = m_responder;
        }
        m_changed.notify_all();
        const std::optional<std::string> reply = responder(head);
        if (reply) {
            sendAll(fd, *reply);
        } else {
            std::unique_lock lock(m_mutex);
            // Never answering: the connection stays open until the destructor sets m_stopping and
            // notifies.
            m_changed.wait(lock, [this] { return m_stopping.load(); });
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace liaison::test
