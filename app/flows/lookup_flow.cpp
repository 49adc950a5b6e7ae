/*
 * Connects the button to lookUp, which runs fetchLookup on the pool with a copy of the base URL,
 * the account text read at click time and the shared cancel token, showing a busy caption
 * meanwhile. onFinished restores the caption, passes the outcome to applyLookup and calls the
 * applied handler when the outcome has lines.
 */
#include "app/flows/lookup_flow.h"

#include "app/run_then_callback.h"

#include <QPushButton>
#include <QThreadPool>
#include <utility>

namespace liaison {

LookupFlow::LookupFlow(QPushButton& button, AccountPage& page, MessageSink& messages, RelayAddress& relay,
    std::string profileBaseUrl, QThreadPool& jobs, std::shared_ptr<CancelToken> cancel)
    : m_button(button)
    , m_page(page)
    , m_messages(messages)
    , m_relay(relay)
    , m_profileBaseUrl(std::move(profileBaseUrl))
    , m_jobs(jobs)
    , m_cancel(std::move(cancel))
    , m_caption(button.text())
{
    connect(&button, &QPushButton::clicked, this, &LookupFlow::lookUp);
}

void LookupFlow::lookUp()
{
    if (m_inFlight || m_stopped)
        return;
    m_inFlight = true;
    m_button.setText(QStringLiteral("检测中…"));
    runThenCallback(
        m_jobs, this,
        [base = m_profileBaseUrl, account = m_page.accountText(), cancel = m_cancel] {
            return fetchLookup(base, account, cancel);
        },
        [this](const LookupOutcome& outcome) { onFinished(outcome); });
}

void LookupFlow::onFinished(const LookupOutcome& outcome)
{
    // Cleared before the stop check; after stop the button keeps its busy caption and nothing else
    // is touched.
    m_inFlight = false;
    if (m_stopped)
        return;
    m_button.setText(m_caption);
    LookupContext context{m_page, m_messages, m_relay, m_profileBaseUrl, m_cancel};
    applyLookup(context, outcome);
    // A handler runs only for an outcome with lines, and only if one was set.
    if (!outcome.lines.empty() && m_onApplied)
        m_onApplied(outcome.account);
}

} // namespace liaison
