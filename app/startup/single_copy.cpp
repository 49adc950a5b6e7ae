#include "app/startup/single_copy.h"

#include "app/window/visibility.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <thread>

namespace liaison {

namespace {

// A request is one short word; a peer that sends more, or nothing for this
// long, is dropped.
constexpr qint64 kMaxRequestBytes = 16;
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

CopyServer::CopyServer(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Only this user may connect, whatever the folder allows.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CopyServer::onNewConnection);
}

CopyServer::~CopyServer() = default;

bool CopyServer::listen(const std::string& socketPath, std::string* why)
{
    const QString path = QString::fromStdString(socketPath);
    // The lock is ours, so no live copy listens here: a file left at the
    // path is a killed copy's socket, or something that is no socket (a
    // link is removed, never followed).
    const bool taken = QFileInfo(path).isSymLink() || QFile::exists(path);
    if (taken && !QLocalServer::removeServer(path) && !QFile::remove(path)) {
        *why = "cannot replace " + socketPath;
        return false;
    }
    if (!m_server->listen(path)) {
        *why = m_server->errorString().toStdString();
        return false;
    }
    return true;
}

void CopyServer::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void CopyServer::onReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const QString word = QString::fromLatin1(socket->readLine(kMaxRequestBytes + 1)).trimmed();
    const bool known
        = word == QLatin1String("show") || word == QLatin1String("toggle") || word == QLatin1String("hide");
    if (known)
        emit requested(word);
    socket->write(known ? QByteArray("ok\n") : QByteArray("unknown\n"));
    socket->disconnectFromServer();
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
