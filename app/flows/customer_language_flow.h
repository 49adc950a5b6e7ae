#pragma once
// The customer's language as the program runs it: each relay account's
// conversation language, read from "客户语言.ini" on a job at start, fed
// every new customer line (detected on the poll worker before it reaches
// the window), set by the operator's 客户语言 choice, and written back
// atomically on a job whenever it changes (and at shutdown, what is left).
// With 客户语言: 固定英语 every line and every reply is English, as before
// the program knew other languages; detection still goes on underneath.
// UI thread, except the jobs it starts.

#include "storage/customer_languages.h"
#include "text/gbk_text.h"
#include "translate/conversation_language.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;

namespace liaison {

struct Controls;
class TranslationPanes;
class WindowPorts;

struct EngineSettings;

// Arabic, Hebrew, Persian, Urdu... (ICU's word on the language's script).
bool isRightToLeftLanguage(const std::string& code);
// What the operator may fix a conversation to: the languages the engines
// the settings put to work offer both ways, in the engines' order, each
// once; Chinese, the operator's side, left out.
std::vector<std::string> offeredLanguages(const EngineSettings& settings);

class CustomerLanguageFlow : public QObject {
    Q_OBJECT
public:
    // `path` is "客户语言.ini"; `files` runs its read and writes and outlives
    // the flow.
    CustomerLanguageFlow(GbkText path, QThreadPool& files);
    ~CustomerLanguageFlow() override;

    // Reads the file on a job; an account's stored language applies as soon
    // as it is in (unless a line of that account was seen meanwhile).
    void startLoading();
    // The relay account the lines come from (after a lookup).
    void setAccount(const GbkText& account);
    // A new customer line and its detection: the conversation may switch,
    // and the line is translated from lineLanguage().
    void noteCustomerLine(const LanguageDetection& line);
    // The operator's choice: a code, or empty for automatic.
    void setFixed(const std::string& language);
    // 客户语言: 固定英语.
    void setEnglishOnly(bool englishOnly);
    bool englishOnly() const { return m_englishOnly; }

    // What the requests use: the conversation's language ("en" under
    // 固定英语), and that of the last customer line.
    std::string conversationLanguage() const;
    std::string lineLanguage() const;
    // Whether the last customer line is in a right-to-left language; a
    // line left to the service to detect counts as the conversation's
    // until it answers, as in the customer's pane.
    bool lineReadsRightToLeft() const;
    // What automatic detection says, and the operator's fixed language.
    const ConversationLanguage& state() const { return m_state; }

    // Runs on the UI thread after any change of the languages above.
    void setChangedHandler(std::function<void()> handler) { m_onChanged = std::move(handler); }

    // The window's side: the 客户语言 box shows the state and sets the fixed
    // language, the translated panes' tags name a language that is not
    // English, the customer's pane and the reply's follow a right-to-left
    // language, and `applyToPanes` hands the languages to the panes' requests
    // (line, conversation). A change the operator makes translates the
    // customer's pane and the input again; a line that switches the
    // conversation, the input. All outlive the flow but the panes.
    using ApplyLanguages = std::function<void(const std::string& line, const std::string& conversation)>;
    void attachWindow(
        const Controls& controls, WindowPorts& ports, TranslationPanes& panes, ApplyLanguages applyToPanes);
    // The 翻译服务 group's word, after attachWindow: 客户语言: 固定英语 and the
    // languages the 客户语言 box offers (those of the engines put to work),
    // from `current` and again at each 保存.
    void followEngineSettings(const EngineSettings& current);
    // Shutdown: the panes are about to go.
    void detachPanes() { m_panes = nullptr; }

    // Shutdown, once the jobs are done: a change not yet on disk is written
    // here, on the calling thread.
    void flush();

private:
    // The customer's message has its answer; `serviceLanguage` is what the
    // service named, weighed when the line was left to it.
    void onCustomerAnswered(const std::string& serviceLanguage);
    void adopt(const CustomerLanguageRecord& record);
    void remember();
    void saveNow();
    void changed();
    void showInWindow();
    void retranslate(bool customerPane);

    GbkText m_path;
    QThreadPool& m_files;
    GbkText m_account;
    CustomerLanguageBook m_book;
    ConversationLanguage m_state;
    LanguageDetection m_lastLine;
    bool m_englishOnly = false;
    bool m_loaded = false;
    bool m_awaitingService = false; // the last line waits for the service's word on its language
    bool m_seenLine = false;        // a line of this account was observed before the file came in
    bool m_dirty = false;           // the book holds what the file does not
    bool m_saving = false;
    std::shared_ptr<std::atomic<int>> m_jobsInFlight = std::make_shared<std::atomic<int>>(0);
    std::function<void()> m_onChanged;
    const Controls* m_controls = nullptr;
    WindowPorts* m_ports = nullptr;
    TranslationPanes* m_panes = nullptr;
    ApplyLanguages m_applyToPanes;
    std::string m_appliedConversation = "en";
    std::string m_appliedLine = "en";
};

} // namespace liaison
