/*
 * Three chains each link a source pane to a target pane through a TranslationWorker: the
 * customer's original to its Chinese translation, the operator's input to the English, and the
 * English to a back-translation. Workers translate on their own threads and post answers to the UI
 * thread through m_post, where an answer is kept only if the panes still exist and the source
 * still holds the same text. writeTarget raises m_writing around its pane write, so a
 * sourceChanged that this write causes is told apart from an operator edit. A hand edit of the
 * English or a local lookup settles the input chain and makes later remote answers for it be
 * dropped. The input chain's state drives englishState and the English-settled handler.
 */
#include "translate/translation_panes.h"

#include "text/diagnostic_log.h"

namespace liaison {

namespace {

// These are indices into m_chains; chainOf falls back to the customer chain for any other pane.
constexpr std::size_t kCustomer = 0;
constexpr std::size_t kInput = 1;
constexpr std::size_t kBack = 2;

} // namespace

// The service is copied into the lambda, so each request uses these settings whatever happens to
// the caller's copy.
TranslationPanes::TranslationPanes(PaneAccess& panes, TranslationService service, Post post, Timing timing)
    : TranslationPanes(
        panes,
        [service](const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) {
            return requestTranslation(service, text, route, cancel);
        },
        std::move(post), timing)
{
}

TranslationPanes::TranslationPanes(PaneAccess& panes, TranslateFunction translateWith, Post post, Timing timing)
    : m_panes(panes)
    , m_post(std::move(post))
{
    const auto define
        = [this](std::size_t index, Pane source, Pane target, TranslationDirection direction, bool typed) {
              Chain& chain = m_chains[index];
              chain.source = source;
              chain.target = target;
              chain.direction = direction;
              chain.typed = typed;
          };
    define(kCustomer, Pane::CustomerOriginal, Pane::CustomerTranslation, TranslationDirection::EnglishToChinese, false);
    define(kInput, Pane::Input, Pane::MyTranslation, TranslationDirection::ChineseToEnglish, true);
    // The operator may correct the English by hand: typed too.
    define(kBack, Pane::MyTranslation, Pane::BackTranslation, TranslationDirection::EnglishToChinese, true);

    for (Chain& chain : m_chains) {
        Chain* const c = &chain;
        const TranslationDirection direction = chain.direction;
        // The customer's line is translated from the language found for that line, and the
        // operator's chains use the conversation's language.
        const bool customerLine = chain.source == Pane::CustomerOriginal;
        // The shared languages object is captured, not the strings, so each request reads the
        // current languages under their mutex on the worker thread; a setCustomerLanguages call
        // affects the next request.
        auto translate = [translateWith, direction, customerLine, languages = m_languages](
                             const GbkText& text, const std::shared_ptr<CancelToken>& cancel) {
            std::string language;
            {
                std::lock_guard lock(languages->mutex);
                language = customerLine ? languages->line : languages->conversation;
            }
            return translateWith(text, TranslationRoute(direction, std::move(language)), cancel);
        };
        // On the worker thread: hand the answer to the UI thread, where it
        // is dropped if these panes are gone by then.
        auto deliverLater
            = [this, c, alive = std::weak_ptr<int>(m_alive)](const GbkText& text, const TranslationResult& result) {
                  // Text and result are copied into the posted task because the worker's arguments
                  // do not outlive this call.
                  m_post([this, c, alive, text, result] {
                      if (alive.lock())
                          deliver(*c, text, result);
                  });
              };
        chain.worker = std::make_unique<TranslationWorker>(
            std::move(translate), std::move(deliverLater), chain.typed ? timing.typed : timing.written);
    }
}

TranslationPanes::~TranslationPanes()
{
    // Resetting m_alive first makes any task posted but not yet run drop its answer; only then are
    // the workers destroyed.
    m_alive.reset();
    for (Chain& chain : m_chains)
        chain.worker.reset();
}

void TranslationPanes::setCustomerLanguages(std::string line, std::string conversation)
{
    std::lock_guard lock(m_languages->mutex);
    // An empty language means English, which keeps the route to the English default.
    m_languages->line = line.empty() ? std::string(kEnglish) : std::move(line);
    m_languages->conversation = conversation.empty() ? std::string(kEnglish) : std::move(conversation);
}

TranslationPanes::Chain& TranslationPanes::chainOf(Pane source)
{
    for (Chain& chain : m_chains)
        if (chain.source == source)
            return chain;
    return m_chains[kCustomer];
}

void TranslationPanes::sourceChanged(Pane source)
{
    if (source != Pane::CustomerOriginal && source != Pane::Input && source != Pane::MyTranslation)
        return;
    Chain& chain = chainOf(source);
    // m_writing is true only during writeTarget's setPaneText, so `ours` means this change is our
    // own write of the English.
    const bool ours = m_writing;
    if (source == Pane::Input) {
        // New typing in the input ends the hand-edit state, so the next English answer is written
        // again.
        m_englishByHand = false;
    } else if (source == Pane::MyTranslation && !ours) {
        // A hand edit of the English is what gets sent: it settles the input
        // chain, and an answer still on its way must not overwrite it.
        m_englishByHand = true;
        m_englishLocal = false;
        Chain& input = m_chains[kInput];
        // The settled handler fires only if the input chain was waiting or failed, not when it was
        // already Ready.
        const bool wasWaiting = input.state != State::Ready;
        input.state = State::Ready;
        input.failure = GbkText();
        m_panes.setPaneNotice(Pane::MyTranslation, GbkText());
        m_panes.setPaneEngine(Pane::MyTranslation, GbkText());
        if (wasWaiting && m_onEnglishSettled)
            m_onEnglishSettled();
    }

    const GbkText text = m_panes.paneText(source);
    if (source == Pane::Input) {
        m_englishLocal = false;
        m_englishWritten = GbkText();
        // The hold applies only to a non-empty input and only when a hold check is set and returns
        // true.
        m_inputHeld = !text.empty() && m_inputHold && m_inputHold();
        if (m_inputHeld) {
            // Half typed: nothing leaves, and a send waits for the release.
            chain.worker->request(GbkText());
            chain.state = State::Waiting;
            chain.failure = GbkText();
            return;
        }
        // A local translation wins over the service and sends no request.
        if (answerLocally(chain, text))
            return;
    }
    // The worker gets the new text even when it is empty, which replaces whatever was pending.
    chain.worker->request(text);
    if (text.empty()) {
        // Nothing to translate: the target follows at once, no request.
        chain.state = State::Ready;
        chain.failure = GbkText();
        // For the input chain this clears the English and, through writeTarget, the remembered
        // English text.
        writeTarget(chain, GbkText(), GbkText(), GbkText());
        if (source == Pane::Input && m_onEnglishSettled)
            m_onEnglishSettled();
        return;
    }
    chain.state = State::Waiting;
    // Our own write of the English follows no typing: ask at once.
    if (ours)
        chain.worker->hurry();
}

bool TranslationPanes::answerLocally(Chain& chain, const GbkText& text)
{
    if (text.empty())
        return false;
    for (const LocalTranslationLookup& lookup : m_localSources) {
        const std::optional<LocalTranslation> local = lookup(text);
        // Lookups are tried in the order they were added; the first with a non-empty English is
        // used.
        if (!local || local->english.empty())
            continue;
        chain.worker->request(GbkText()); // what was waiting is not needed now
        m_englishLocal = true;
        chain.state = State::Ready;
        chain.failure = GbkText();
        // The lookup's tag is shown where an engine's name would be.
        writeTarget(chain, local->english, GbkText(), local->tag);
        if (m_onEnglishSettled)
            m_onEnglishSettled();
        return true;
    }
    return false;
}

void TranslationPanes::deliver(Chain& chain, const GbkText& text, const TranslationResult& result)
{
    // An answer for a text the pane no longer holds is history: a request
    // for the newer text is already on its way.
    if (m_panes.paneText(chain.source) != text)
        return;
    // Once the English was edited by hand or answered locally, a late remote answer must not
    // overwrite it.
    if (&chain == &m_chains[kInput] && (m_englishByHand || m_englishLocal))
        return;
    if (result.ok()) {
        chain.state = State::Ready;
        chain.failure = GbkText();
        writeTarget(chain, result.text, GbkText(), result.engine);
    } else {
        chain.state = State::Failed;
        // On failure the target is emptied and shows the notice instead.
        chain.failure = failureNotice(result);
        writeTarget(chain, GbkText(), chain.failure, GbkText());
    }
    // Failures settle the English too, so a waiting send learns its outcome.
    if (&chain == &m_chains[kInput] && m_onEnglishSettled)
        m_onEnglishSettled();
    if (&chain == &m_chains[kCustomer] && m_onCustomerAnswered)
        m_onCustomerAnswered(result.ok() ? result.detectedLanguage : std::string());
}

void TranslationPanes::setCustomerAnsweredHandler(std::function<void(const std::string&)> handler)
{
    m_onCustomerAnswered = std::move(handler);
}

void TranslationPanes::writeTarget(Chain& chain, const GbkText& text, const GbkText& notice, const GbkText& engine)
{
    // The English last written is remembered, including an empty one.
    if (&chain == &m_chains[kInput])
        m_englishWritten = text;
    m_panes.setPaneNotice(chain.target, notice);
    // An engine name is shown only beside a non-empty text.
    m_panes.setPaneEngine(chain.target, text.empty() ? GbkText() : engine);
    // Only a change is written: writing the English pane starts the
    // back-translation, which an unchanged text does not need.
    if (m_panes.paneText(chain.target) == text)
        return;
    // The write may lead back to sourceChanged for the target, and m_writing marks it as ours.
    m_writing = true;
    m_panes.setPaneText(chain.target, text);
    m_writing = false;
}

TranslationPanes::English TranslationPanes::englishState() const
{
    switch (m_chains[kInput].state) {
    case State::Ready: return English::Ready;
    case State::Waiting: return English::Waiting;
    case State::Failed: return English::Failed;
    }
    // This is reached only for a state outside the three named ones.
    return English::Ready;
}

GbkText TranslationPanes::englishFailure() const
{
    return m_chains[kInput].failure;
}

void TranslationPanes::hurryEnglish()
{
    Chain& input = m_chains[kInput];
    if (m_inputHeld)
        return; // the release asks
    // A failed request is asked again with the input as it is now; a waiting one is only hurried.
    if (input.state == State::Failed) {
        input.state = State::Waiting;
        input.worker->request(m_panes.paneText(Pane::Input));
    }
    input.worker->hurry();
}

void TranslationPanes::setEnglishSettledHandler(std::function<void()> handler)
{
    m_onEnglishSettled = std::move(handler);
}

void TranslationPanes::setInputHold(std::function<bool()> held)
{
    m_inputHold = std::move(held);
}

void TranslationPanes::releaseInput()
{
    // Nothing is sent unless a hold is in force; sourceChanged checks the hold again and may keep
    // it.
    if (m_inputHeld)
        sourceChanged(Pane::Input);
}

void TranslationPanes::addLocalTranslation(LocalTranslationLookup lookup)
{
    m_localSources.push_back(std::move(lookup));
}

} // namespace liaison
