#include "app/flows/send_flow.h"

#include "app/adapters/window_ports.h"
#include "app/controls/edit_box.h"
#include "app/controls/radio_button.h"
#include "app/controls/virtual_key.h"
#include "app/run_then_callback.h"
#include "app/window/controls.h"
#include "text/diagnostic_log.h"
#include "translate/translation_panes.h"

#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

namespace liaison {

namespace {

// How long a send of the translation waits for it: the service's own
// time-out, the typing pause and a margin.
constexpr int kWaitMs = 7000;

} // namespace

SendFlow::SendFlow(const Controls& controls, WindowPorts& ports, const RelayAddress& relay, QThreadPool& jobs,
    std::shared_ptr<CancelToken> cancel)
    : m_controls(controls)
    , m_ports(ports)
    , m_relay(relay)
    , m_jobs(jobs)
    , m_cancel(std::move(cancel))
    , m_caption(controls.sendButton->text())
{
    m_waitTimer = new QTimer(this);
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &QTimer::timeout, this, [this] {
        if (m_waiting)
            refuse("翻译服务没有及时回答"_gbk);
    });
    // Enter in the input sends; a corrected English is sent from where it
    // was corrected.
    auto sendOnEnter = [this](int virtualKey) {
        if (virtualKey == kVirtualKeyEnter)
            send();
    };
    connect(controls.inputBox, &EditBox::keyPressed, this, sendOnEnter);
    connect(controls.myTranslationBox, &EditBox::keyPressed, this, sendOnEnter);
    connect(controls.sendButton, &QPushButton::clicked, this, &SendFlow::send);
}

void SendFlow::send()
{
    if (m_waiting || m_inFlight || m_stopped)
        return;
    const Controls& c = m_controls;
    if (c.sendTranslationRadio->selected() && !c.inputBox->text().empty() && m_panes) {
        // What is sent is the translation of the input as it is now.
        switch (m_panes->englishState()) {
        case TranslationPanes::English::Ready: break;
        case TranslationPanes::English::Waiting:
        case TranslationPanes::English::Failed:
            m_waiting = true;
            setCaption(QStringLiteral("等待翻译…"));
            m_waitTimer->start(kWaitMs);
            m_panes->hurryEnglish();
            return;
        }
        if (c.myTranslationBox->text().empty()) {
            refuse("翻译结果为空"_gbk);
            return;
        }
    }
    sendNow();
}

void SendFlow::onEnglishSettled()
{
    if (!m_waiting || !m_panes)
        return;
    const Controls& c = m_controls;
    if (c.inputBox->text().empty()) {
        endWait(); // the operator cleared the reply meanwhile
        return;
    }
    switch (m_panes->englishState()) {
    case TranslationPanes::English::Waiting: return;
    case TranslationPanes::English::Failed: refuse(m_panes->englishFailure()); return;
    case TranslationPanes::English::Ready:
        endWait();
        if (c.myTranslationBox->text().empty())
            refuse("翻译结果为空"_gbk);
        else
            sendNow();
        return;
    }
}

void SendFlow::stop()
{
    m_stopped = true;
    m_panes = nullptr;
    m_waiting = false;
    m_waitTimer->stop();
}

void SendFlow::endWait()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_waitTimer->stop();
    setCaption(m_caption);
}

void SendFlow::setCaption(const QString& caption, const QString& toolTip)
{
    m_controls.sendButton->setText(caption);
    m_controls.sendButton->setToolTip(toolTip);
}

void SendFlow::refuse(const GbkText& reason)
{
    endWait();
    // Said beside the English pane, which is what would have been sent; the
    // input keeps the reply.
    m_ports.setPaneNotice(Pane::MyTranslation, "回复未发送。"_gbk + reason);
    diag::warning("send", "reply not sent: no usable translation");
}

void SendFlow::sendNow()
{
    const std::optional<PreparedReply> reply = prepareReply(m_ports, m_relay);
    if (!reply) {
        diag::info("send", "reply nothing to send");
        return;
    }
    if (reply->url.empty()) {
        diag::warning("send", "reply not sent: no account looked up yet");
        setCaption(QStringLiteral("未发出"), QStringLiteral("回复未发出：还没有检测与绑定账号"));
        return;
    }
    m_sentTranslation.reset();
    const bool translation = !m_controls.sendOriginalRadio->selected() && m_controls.sendTranslationRadio->selected();
    if (translation && m_panes)
        m_sentTranslation
            = SentTranslation{reply->input, m_controls.myTranslationBox->text(), m_panes->englishAsWritten()};
    // The fetch runs off the UI thread; the window stays live meanwhile.
    m_inFlight = true;
    setCaption(QStringLiteral("发送中…"));
    runThenCallback(
        m_jobs, this, [url = reply->url, cancel = m_cancel] { return deliverReply(url, cancel); },
        [this, reply = *reply](bool answered) { onFinished(reply, answered); });
}

void SendFlow::onFinished(const PreparedReply& reply, bool answered)
{
    m_inFlight = false;
    if (m_stopped)
        return;
    if (answered) {
        finishReply(m_ports, reply);
        setCaption(m_caption);
        diag::info("send", "reply sent");
        if (m_sentTranslation && m_onTranslationSent)
            m_onTranslationSent(m_sentTranslation->input, m_sentTranslation->english, m_sentTranslation->written);
    } else {
        // Not a modal box: the operator may go on typing; the text stays.
        setCaption(
            QStringLiteral("未发出"), QStringLiteral("回复未发出：中继服务器没有回答，文字仍在输入框中，请重试"));
        diag::warning("send", "reply not sent: the relay did not answer");
    }
}

} // namespace liaison
