#pragma once
// Sending the operator's reply. The typed text goes at once; a translation
// is sent once it has arrived for the input as it stands, waiting for it a
// few seconds at most, and never when it failed. The fetch runs off the UI
// thread and the send button's caption says where the send stands; a
// second Enter meanwhile sends nothing twice.

#include "net/cancel_token.h"
#include "relay/reply_sender.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QTimer;

namespace liaison {

struct Controls;
class TranslationPanes;
class WindowPorts;

class SendFlow : public QObject {
    Q_OBJECT
public:
    // `relay` is where replies go, as the last lookup set it; `jobs` runs
    // the fetches; `cancel` ends them at shutdown. All outlive the flow.
    SendFlow(const Controls& controls, WindowPorts& ports, const RelayAddress& relay, QThreadPool& jobs,
        std::shared_ptr<CancelToken> cancel);

    // The panes whose English is sent; null once they are gone.
    void setPanes(TranslationPanes* panes) { m_panes = panes; }
    // Enter in the input or the English pane, or the send button (the flow
    // connects them itself).
    void send();
    // The panes' English has arrived or failed: a waiting send goes on.
    void onEnglishSettled();
    // Shutdown: nothing is sent from now on, and a send that ends
    // meanwhile touches nothing.
    void stop();

    // Runs after the relay answered a send of the translation: the input,
    // the English as sent, and what the program had written in the pane.
    using TranslationSent = std::function<void(const GbkText& input, const GbkText& english, const GbkText& written)>;
    void setTranslationSentHandler(TranslationSent handler) { m_onTranslationSent = std::move(handler); }

private:
    void sendNow();
    void refuse(const GbkText& reason);
    void endWait();
    void onFinished(const PreparedReply& reply, bool answered);
    void setCaption(const QString& caption, const QString& toolTip = {});

    const Controls& m_controls;
    WindowPorts& m_ports;
    const RelayAddress& m_relay;
    QThreadPool& m_jobs;
    std::shared_ptr<CancelToken> m_cancel;
    TranslationPanes* m_panes = nullptr;
    QTimer* m_waitTimer = nullptr;
    QString m_caption;
    // Waiting for the translation to arrive.
    bool m_waiting = false;
    // The fetch is out.
    bool m_inFlight = false;
    bool m_stopped = false;
    struct SentTranslation {
        GbkText input;
        GbkText english;
        GbkText written;
    };
    std::optional<SentTranslation> m_sentTranslation; // of the send in flight
    TranslationSent m_onTranslationSent;
};

} // namespace liaison
