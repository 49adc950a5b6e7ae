#pragma once
// One running copy per data folder. The first copy of a folder holds its
// lock and listens on a socket private to the user, named after the folder
// and the user; a later start hands that copy one request ("show",
// "toggle", "hide"; it answers "ok") and ends, having written nothing.
// claimCopy runs at start-up on the main thread, before anything is written
// to the working folder; it blocks for a few seconds at most.

#include "app/platform/copy_lock.h"

#include <QObject>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace liaison {

// "liaison-" and 16 hex digits of a digest of the user and the folder's
// canonical path: one name per folder and user, short enough for a socket
// path, and nothing of the path shown in it.
std::string copyNameFor(const std::string& canonicalFolder, const std::string& userId);

struct CopyClaim {
    enum class Outcome {
        First,       // no copy runs: this process holds the lock
        Delivered,   // the running copy took the request
        NotAnswered, // a copy runs but did not answer in time, or cannot be reached
        Unguarded,   // no private place for a lock: one copy is not kept
    };
    Outcome outcome = Outcome::Unguarded;
    std::unique_ptr<CopyLock> lock; // First: held until this copy ends
    std::string socketPath;         // where the first copy listens; empty when it cannot
    std::string why;                // Unguarded, or no socket: the reason
    std::string note;               // places passed over as not safe (for the log)
};

// Takes the folder's lock, or passes `word` to the copy that holds it.
// While that copy is still starting (locked, not yet listening) it is asked
// again until `waitMs` have passed.
CopyClaim claimCopy(const std::string& canonicalFolder, const std::string& word, int waitMs = 4000);

// The first copy's end of the socket (UI thread). Requests arrive as
// `requested` with the word; each gets "ok" once it has been acted on.
class CopyServer : public QObject {
    Q_OBJECT
public:
    explicit CopyServer(QObject* parent = nullptr);
    ~CopyServer() override;

    // Call only while holding the folder's lock: whatever is at the path
    // then is a dead copy's socket (or no socket at all) and is replaced.
    // False, with the reason, when it cannot listen.
    bool listen(const std::string& socketPath, std::string* why);

signals:
    void requested(const QString& word);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QLocalServer* m_server;
};

// What a request does to the window: "show" shows it normally, on top,
// raised and active; "hide" hides it; "toggle" does whichever it needs.
void applyCopyRequest(QWidget* window, const QString& word);

} // namespace liaison
