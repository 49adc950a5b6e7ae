#include "app/startup/single_copy.h"

#include "app/window/visibility.h"

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace liaison {

namespace {

// A request is one short word; a peer that sends more, or nothing for this
// long, is dropped.
constexpr qsizetype kMaxRequestBytes = 16;
constexpr int kRequestTimeoutMs = 2000;
// How long a request waits for the running copy's answer. The copy answers
// from its UI thread, which never waits for the network.
constexpr int kAnswerTimeoutMs = 3000;

} // namespace

std::string copyNameFor(const std::string& canonicalFolder, const std::string& userId)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(userId));
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(QByteArray::fromStdString(canonicalFolder));
    return "liaison-" + hash.result().toHex().left(16).toStdString();
}

CopyClaim claimCopy(const std::string& canonicalFolder, const std::string& word, int waitMs)
{
    CopyClaim claim;
    const std::string folder = privateRuntimeFolder(canonicalFolder, &claim.why, &claim.note);
    if (folder.empty())
        return claim;
    claim.socketPath = folder + "/" + copyNameFor(canonicalFolder, currentUserId());
    const std::string lockPath = claim.socketPath + ".lock";
    // The lock holds even where the socket cannot be: a later start then
    // knows a copy runs, though it cannot reach it.
    if (claim.socketPath.size() > maxSocketPathLength()) {
        claim.why = "the socket path is too long: " + claim.socketPath;
        claim.socketPath.clear();
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        CopyLock::Result result = CopyLock::Result::Failed;
        std::string lockWhy;
        claim.lock = CopyLock::tryTake(lockPath, &result, &lockWhy);
        if (result == CopyLock::Result::Taken) {
            claim.outcome = CopyClaim::Outcome::First;
            return claim;
        }
        if (result == CopyLock::Result::Failed) {
            claim.why = lockWhy;
            return claim;
        }
        if (claim.socketPath.empty()) {
            claim.outcome = CopyClaim::Outcome::NotAnswered;
            return claim;
        }
        // Held: a live copy. It listens once it is up; until then (or
        // while it is ending) nothing answers, and the lock is tried again,
        // so a copy that ends meanwhile leaves the place to this one.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                  .count();
        const int answerMs = static_cast<int>(std::clamp<long long>(left, 1, kAnswerTimeoutMs));
        switch (sendCopyRequest(claim.socketPath, word, answerMs)) {
        case RequestResult::Answered: claim.outcome = CopyClaim::Outcome::Delivered; return claim;
        case RequestResult::NoAnswer: claim.outcome = CopyClaim::Outcome::NotAnswered; return claim;
        case RequestResult::NoListener: break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            claim.outcome = CopyClaim::Outcome::NotAnswered;
            return claim;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// One peer's request, read as it arrives. It ends after the answer, and
// when the peer sends too much, closes early or takes too long.
class CopyServer::Peer : public QObject {
public:
    Peer(int fd, CopyServer* server)
        : QObject(server)
        , m_fd(fd)
        , m_readable(fd, QSocketNotifier::Read)
    {
        connect(&m_readable, &QSocketNotifier::activated, this, [this, server] { onReadable(server); });
        QTimer::singleShot(kRequestTimeoutMs, this, [this] { finish(); });
    }
    ~Peer() override
    {
        m_readable.setEnabled(false);
        ::close(m_fd);
    }

private:
    void finish()
    {
        m_readable.setEnabled(false);
        deleteLater();
    }

    void onReadable(CopyServer* server)
    {
        char chunk[32];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0) {
            finish();
            return;
        }
        m_received.append(chunk, n);
        const qsizetype newline = m_received.indexOf('\n');
        if (newline < 0) {
            if (m_received.size() > kMaxRequestBytes)
                finish();
            return;
        }
        const QString word = QString::fromLatin1(m_received.left(std::min(newline + 1, kMaxRequestBytes))).trimmed();
        const bool known
            = word == QLatin1String("show") || word == QLatin1String("toggle") || word == QLatin1String("hide");
        if (known)
            emit server->requested(word);
        const QByteArray answer = known ? QByteArrayLiteral("ok\n") : QByteArrayLiteral("unknown\n");
        // A few bytes into an empty socket: never a short write.
        ::send(m_fd, answer.constData(), std::size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        finish();
    }

    int m_fd;
    QSocketNotifier m_readable;
    QByteArray m_received;
};

CopyServer::CopyServer(QObject* parent)
    : QObject(parent)
{
}

CopyServer::~CopyServer()
{
    if (m_listenFd < 0)
        return;
    m_listening.reset();
    ::close(m_listenFd);
    ::unlink(m_socketPath.c_str());
}

bool CopyServer::listen(const std::string& socketPath, std::string* why)
{
    // Plain sockets rather than Qt Network: that library and its Kerberos
    // and proxy libraries would load at every start for this one socket.
    m_listenFd = listenForCopyRequests(socketPath, why);
    if (m_listenFd < 0)
        return false;
    m_socketPath = socketPath;
    m_listening = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    connect(m_listening.get(), &QSocketNotifier::activated, this, &CopyServer::onNewConnection);
    return true;
}

void CopyServer::onNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        new Peer(fd, this);
    }
}

void applyCopyRequest(QWidget* window, const QString& word)
{
    const bool show = word == QLatin1String("show") || (word == QLatin1String("toggle") && !window->isVisible());
    if (!show) {
        window->hide();
        return;
    }
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint))
        setAlwaysOnTop(window, true);
    showWindowNormal(window);
}

} // namespace liaison
