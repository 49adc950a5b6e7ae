#pragma once
// The three translation chains behind the panes: the customer's message into
// Chinese, the operator's input into English, and that English back into
// Chinese. The window reports each change of a source pane (UI thread);
// requests run on one worker per chain, and an answer is applied on the UI
// thread only while its source pane still holds the text it was asked for.
// A translation names its engine beside the pane; a failed one empties its
// pane and shows why as the pane's notice.

#include "translate/local_translation.h"
#include "translate/pane_port.h"
#include "translate/translation_client.h"
#include "translate/translation_engine.h"
#include "translate/translation_worker.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace liaison {

class TranslationPanes {
public:
    // Queues a call to run later on the UI thread (a queued Qt call in the
    // window, a list the test drains).
    using Post = std::function<void(std::function<void()>)>;
    struct Timing {
        TranslationWorkerTiming typed{std::chrono::milliseconds(200)}; // panes a person types into
        TranslationWorkerTiming written{std::chrono::milliseconds(0)}; // panes the program writes
    };

    // `translate` runs on the three workers at once (an engine chain, say).
    TranslationPanes(PaneAccess& panes, TranslateFunction translate, Post post, Timing timing);
    // The Google web interface of `service` alone.
    TranslationPanes(PaneAccess& panes, TranslationService service, Post post, Timing timing);
    // Cancels the requests in flight and joins the workers; no answer is
    // applied afterwards.
    ~TranslationPanes();
    TranslationPanes(const TranslationPanes&) = delete;
    TranslationPanes& operator=(const TranslationPanes&) = delete;

    // From the text-changed handling of CustomerOriginal, Input or
    // MyTranslation. Never waits for the network.
    void sourceChanged(Pane source);

    // The English pane as a send of the translation sees it.
    enum class English {
        Ready,   // the pane holds the translation of the input, or a hand edit
        Waiting, // the input's translation is still on its way
        Failed,  // it failed; the pane is empty and its notice says why
    };
    English englishState() const;
    // Why the last translation of the input failed, for the operator.
    GbkText englishFailure() const;
    // Enter was pressed: the waiting translation is asked for at once, a
    // failed one asked again.
    void hurryEnglish();
    // Runs on the UI thread whenever the input's translation settles
    // (applied or failed).
    void setEnglishSettledHandler(std::function<void()> handler);
    // Runs when the customer's message, as the pane holds it, has its
    // answer: with the language the service named for it (empty when it
    // named none or failed).
    void setCustomerAnsweredHandler(std::function<void(const std::string& detectedLanguage)> handler);
    // The customer's languages (codes such as "es"; empty is English): that
    // of the customer's line, which its pane is translated from, and the
    // conversation's, which the input is translated into and the reply
    // back from. Taken by each request as it goes out; the panes are not
    // translated again by this alone.
    void setCustomerLanguages(std::string line, std::string conversation);
    // A source asked, in the order added, before the engines translate the
    // input; the first that knows the input answers it and no engine is
    // asked. The back-translation runs as usual.
    void addLocalTranslation(LocalTranslationLookup lookup);
    // While `held` says so for the input as it stands (a half-typed search
    // of the canned replies), the input goes to no engine: what waited is
    // dropped and the English waits. releaseInput() asks again once the
    // hold has ended without a change of the input.
    void setInputHold(std::function<bool()> held);
    void releaseInput();
    // The English pane holds a local source's answer, untouched.
    bool englishIsLocal() const { return m_englishLocal; }
    // The English the program itself last wrote for the input as it stands
    // (an engine's or a local one); empty when none was written. A send
    // tells a corrected English from the one it was given by it.
    GbkText englishAsWritten() const { return m_englishWritten; }

private:
    // Written on the UI thread, read by the workers.
    struct Languages {
        std::mutex mutex;
        std::string line = kEnglish;
        std::string conversation = kEnglish;
    };
    enum class State { Ready, Waiting, Failed };
    struct Chain {
        Pane source = Pane::Input;
        Pane target = Pane::MyTranslation;
        TranslationDirection direction = TranslationDirection::ChineseToEnglish;
        std::unique_ptr<TranslationWorker> worker;
        State state = State::Ready;
        GbkText failure;
        bool typed = false; // the person types into its source
    };

    Chain& chainOf(Pane source);
    // The input answered by a local source: true when one knew it.
    bool answerLocally(Chain& chain, const GbkText& text);
    void deliver(Chain& chain, const GbkText& text, const TranslationResult& result);
    void writeTarget(Chain& chain, const GbkText& text, const GbkText& notice, const GbkText& engine);

    PaneAccess& m_panes;
    Post m_post;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::shared_ptr<Languages> m_languages = std::make_shared<Languages>();
    std::array<Chain, 3> m_chains;
    bool m_writing = false;       // one of our own pane writes is under way
    bool m_englishByHand = false; // the English pane was edited after the last input change
    std::function<void()> m_onEnglishSettled;
    std::function<void(const std::string&)> m_onCustomerAnswered;
    std::vector<LocalTranslationLookup> m_localSources;
    std::function<bool()> m_inputHold;
    bool m_inputHeld = false;    // the input went to no engine: it was held
    bool m_englishLocal = false; // the English pane holds a local answer for the input
    GbkText m_englishWritten;
};

} // namespace liaison
