// POST, the caller's headers, Retry-After and the per-request proxy of
// httpFetch. The proxies are Debian's microsocks (SOCKS5) and tinyproxy
// (HTTP), started on 127.0.0.1 by the test; without them the test says why
// it skips.

#include "net/http_get.h"
#include "support/raw_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp below is handed the process environment explicitly, so the global environ is
// declared here.
extern char** environ;

namespace liaison {
namespace {

using test::RawHttpServer;
using namespace std::chrono_literals;

// Builds a responder that ignores the request and always answers with the given status, the
// caller's header lines and the two-byte body "ok"; `header` must be empty or end in CRLF, since
// the Content-Length line is appended directly after it.
RawHttpServer::Responder withHeader(int status, std::string header)
{
    // Captures by copy, so the responder stays valid after withHeader returns.
    return [=](const std::string&) -> std::optional<std::string> {
        return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + header + "Content-Length: 2\r\n\r\nok";
    };
}

TEST(HttpPost, SendsTheBodyAndTheCallersHeaders)
{
    RawHttpServer server(RawHttpServer::answer(200, "done"));
    HttpOptions options;
    options.method = HttpOptions::Method::Post;
    options.headers = {"Authorization: DeepL-Auth-Key k", "Content-Type: application/json"};
    // The body is 11 bytes: eight bytes of JSON punctuation and the key, plus the three UTF-8
    // bytes of the character, which is what the Content-Length check below expects.
    options.body = std::string("{\"q\":\"\xE4\xBD\xA0\"}");
    const HttpResult result = httpFetch(GbkText(server.baseUrl() + "/v2/translate"), options);
    EXPECT_EQ(result.body, "done");
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string head = server.requests()[0];
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /v2/translate HTTP/1.0");
    // The whole run of lines is matched at once, so the caller's headers must come right after
    // Accept and keep the order they were given in.
    EXPECT_NE(head.find("\r\nAccept: */*\r\nAuthorization: DeepL-Auth-Key k\r\nContent-Type: application/json\r\n"),
        std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nContent-Length: 11\r\n"), std::string::npos) << head;
    EXPECT_EQ(server.bodies()[0], options.body);
}

// One Retry-After case: the status to answer with, the raw header line (empty for none) and the
// delay httpFetch should report, or nullopt for none.
struct RetryAfterCase {
    const char* name;
    int status;
    std::string header;
    std::optional<std::chrono::seconds> expected;
};

// Lets gtest print a failing parameter by its case name.
void PrintTo(const RetryAfterCase& c, std::ostream* os)
{
    *os << c.name;
}

class RetryAfterTest : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterTest, IsPassedOnWhenSent)
{
    RawHttpServer server(withHeader(GetParam().status, GetParam().header));
    const HttpResult result = httpFetch(GbkText(server.baseUrl() + "/x"));
    EXPECT_EQ(result.retryAfter, GetParam().expected);
}

// The cases cover a delay in seconds, a lower-case header name on a 503 (so neither the status nor
// the name's case matters), no header at all, and a non-numeric value, which gives no delay; the
// last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Headers, RetryAfterTest,
    ::testing::Values(RetryAfterCase{"Seconds", 429, "Retry-After: 120\r\n", 120s},
        RetryAfterCase{"OnAnyStatus", 503, "retry-after: 5\r\n", 5s}, RetryAfterCase{"None", 429, "", std::nullopt},
        RetryAfterCase{"Garbage", 429, "Retry-After: soon\r\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Reports whether anything accepts a TCP connection on the loopback port; the socket is closed
// whether or not the connect succeeded.
bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A proxy program on 127.0.0.1, ended (by its pid) with the object.
class LocalProxy {
public:
    // `arguments` may use {port}; empty `why` after start means it listens.
    LocalProxy(const std::string& program, std::vector<std::string> arguments, const std::string& config = {})
        : m_port(test::unusedLoopbackPort())
    {
        // The config path holds both the pid and the port, so test processes running side by side
        // each get their own file.
        if (!config.empty()) {
            m_configPath = "/tmp/liaison-proxy-" + std::to_string(::getpid()) + "-" + std::to_string(m_port) + ".conf";
            std::string text = config;
            // Replaces every "{port}" (6 characters); searching again from the start ends because
            // the port number inserted contains no placeholder.
            for (auto at = text.find("{port}"); at != std::string::npos; at = text.find("{port}"))
                text.replace(at, 6, std::to_string(m_port));
            // The temporary stream is flushed and closed at the end of this statement, before the
            // proxy is spawned and reads the file.
            std::ofstream(m_configPath) << text;
        }
        std::vector<std::string> argv{program};
        for (std::string& a : arguments) {
            // Only an argument that is exactly a placeholder is replaced; "{config}" becomes an
            // empty string when no config was given.
            if (a == "{port}")
                a = std::to_string(m_port);
            if (a == "{config}")
                a = m_configPath;
            argv.push_back(a);
        }
        // The char pointers point into `argv`, which must stay alive until the spawn; the array
        // ends with the null pointer exec expects.
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The proxy's stdout and stderr go to /dev/null so its output does not mix with the
        // test's.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawnp searches PATH; any failure is reported as the program not being installed
        // and leaves m_pid at -1, which skips the wait and the kill.
        if (posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, raw.data(), environ) != 0) {
            m_pid = -1;
            m_why = program + " is not installed (apt-get install " + program + ")";
        }
        posix_spawn_file_actions_destroy(&actions);
        // Waits at most 100 × 50 ms = 5 s for the port to start accepting.
        for (int i = 0; m_pid > 0 && i < 100 && !listening(m_port); ++i)
            std::this_thread::sleep_for(50ms);
        // One more check after the loop decides whether the wait timed out.
        if (m_pid > 0 && !listening(m_port))
            m_why = program + " did not start listening on 127.0.0.1";
    }
    ~LocalProxy()
    {
        // Only a spawned process is signalled; waitpid reaps it, so no zombie remains and the port
        // is released before the next test.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_configPath.empty())
            std::remove(m_configPath.c_str());
    }
    // A copy would signal the same pid and remove the same file a second time.
    LocalProxy(const LocalProxy&) = delete;
    LocalProxy& operator=(const LocalProxy&) = delete;

    int port() const { return m_port; }
    const std::string& why() const { return m_why; }

private:
    int m_port;
    pid_t m_pid = -1;
    std::string m_configPath;
    std::string m_why;
};

// One proxy to test: the program, its argument and config templates (both may use {port}, the
// arguments also {config}), and the URL scheme handed to httpFetch.
struct ProxyCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string config;
    const char* scheme;
};

void PrintTo(const ProxyCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpProxyTest : public ::testing::TestWithParam<ProxyCase> {};

// Through the proxy the POST arrives whole; with the proxy gone the request
// fails instead of going direct.
TEST_P(HttpProxyTest, RequestGoesThroughTheProxyOrNowhere)
{
    const ProxyCase& c = GetParam();
    RawHttpServer server(RawHttpServer::answer(200, "via proxy"));
    HttpOptions options;
    options.method = HttpOptions::Method::Post;
    options.body = "text=hi";
    options.totalTimeout = 5s;
    int port = 0;
    {
        // The proxy lives only inside this block; after it the process has been terminated and its
        // port is closed.
        LocalProxy proxy(c.program, c.arguments, c.config);
        // GTEST_SKIP returns from the test, so the request is never made without a listening
        // proxy.
        if (!proxy.why().empty())
            GTEST_SKIP() << proxy.why();
        port = proxy.port();
        options.proxy = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port);
        const HttpResult result = httpFetch(GbkText(server.baseUrl() + "/translate"), options);
        EXPECT_EQ(result.body, "via proxy");
        // Exactly one request at the server shows the proxy forwarded the POST once.
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.bodies()[0], "text=hi");
    }
    // The same options still name the now closed proxy port.
    const HttpResult gone = httpFetch(GbkText(server.baseUrl() + "/translate"), options);
    EXPECT_FALSE(gone.responded);
    EXPECT_EQ(gone.failure, HttpFailure::Unreachable);
    // The count staying at one shows httpFetch did not fall back to a direct connection.
    EXPECT_EQ(server.requests().size(), 1u);
}

// microsocks is told the address and port on its command line; tinyproxy gets them from the
// generated config, runs in the foreground (-d) so the spawned pid is the proxy itself, and allows
// connections only from 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Proxies, HttpProxyTest,
    ::testing::Values(ProxyCase{"Socks5h", "microsocks", {"-i", "127.0.0.1", "-p", "{port}"}, "", "socks5h"},
        ProxyCase{"Http", "tinyproxy", {"-d", "-c", "{config}"},
            "Port {port}\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
            "LogLevel Critical\n",
            "http"}),
    [](const auto& info) { return std::string(info.param.name); });

// A proxy named in the environment never carries a request that names none.
TEST(HttpProxy, EnvironmentProxyIsIgnored)
{
    RawHttpServer server(RawHttpServer::answer(200, "direct"));
    ::setenv("http_proxy", "http://127.0.0.1:1", 1);
    // Nothing listens on loopback port 1, so a request that honoured the environment proxy would
    // not reach the server.
    const HttpResult result = httpFetch(GbkText(server.baseUrl() + "/x"));
    ::unsetenv("http_proxy");
    EXPECT_EQ(result.body, "direct");
}

} // namespace
} // namespace liaison
