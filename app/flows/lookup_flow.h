#pragma once
// Looking the account up (检测与绑定). The profile fetch runs off the UI
// thread while the lookup button says "检测中…"; a second click meanwhile
// does nothing. Its answer sets the relay address and the account page, or
// says why it failed (applyLookup). UI thread only.

#include "net/cancel_token.h"
#include "relay/account_lookup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QPushButton;
class QThreadPool;

namespace liaison {

class LookupFlow : public QObject {
    Q_OBJECT
public:
    // `page` and `messages` show the outcome; `relay` is set by it;
    // `profileBaseUrl` is where profiles are fetched; `jobs` runs the fetch
    // and `cancel` ends it at shutdown. All but the URL outlive the flow.
    LookupFlow(QPushButton& button, AccountPage& page, MessageSink& messages, RelayAddress& relay,
        std::string profileBaseUrl, QThreadPool& jobs, std::shared_ptr<CancelToken> cancel);

    // The lookup button (the flow connects it itself).
    void lookUp();
    // Runs after a lookup set the relay address, with the account applied
    // (the one asked for, or "test" after a fallback): the relay account
    // the customer's lines now come from.
    void setAccountAppliedHandler(std::function<void(const GbkText&)> handler) { m_onApplied = std::move(handler); }
    // Shutdown (or a start that failed): nothing is looked up from now on,
    // and a lookup that ends meanwhile touches nothing.
    void stop() { m_stopped = true; }

private:
    void onFinished(const LookupOutcome& outcome);

    QPushButton& m_button;
    AccountPage& m_page;
    MessageSink& m_messages;
    RelayAddress& m_relay;
    std::string m_profileBaseUrl;
    QThreadPool& m_jobs;
    std::shared_ptr<CancelToken> m_cancel;
    QString m_caption;
    // The profile requests are out; a second lookup waits their end.
    bool m_inFlight = false;
    bool m_stopped = false;
    std::function<void(const GbkText&)> m_onApplied;
};

} // namespace liaison
