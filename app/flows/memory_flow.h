#pragma once
// The translation memory as the program runs it: read from its file on a
// worker at start, asked at every change of the input, taught by each
// reply sent with a corrected English, and written back off the UI thread
// a moment after it changes (and at shutdown). In the window, the forget
// button beside a remembered answer and the list's 存为常用语 are its own.
// Never logs a pair's text. UI thread, except the jobs it starts.

#include "storage/translation_memory.h"
#include "translate/local_translation.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QPushButton;
class QThreadPool;
class QTimer;

namespace liaison {

class CustomerLanguageFlow;

class CannedReplyStore;
class EditBox;
class MemoryList;
class TranslationPanes;

class MemoryFlow : public QObject {
    Q_OBJECT
public:
    using Now = std::function<std::int64_t()>; // seconds since the epoch

    // `path` is the file (UTF-8 name, relative to the working folder);
    // `jobs` runs the reads and writes (nothing else waits behind them)
    // and outlives the flow; `list`, if any, shows the pairs. `now`
    // defaults to the system clock.
    MemoryFlow(std::string path, QThreadPool& jobs, MemoryList* list, Now now = {});
    ~MemoryFlow() override;

    // The customer's language the replies go into, asked at each lookup and
    // send: pairs are kept per language, English in `path` as always, each
    // other language in a file of its own (memoryFileNameFor), read on first
    // use. Without it, all is English.
    void setLanguage(std::function<std::string()> language) { m_language = std::move(language); }
    // The conversation's language may have changed: the list shows that
    // language's pairs, under its name, and its 删除, edits and 存为常用语
    // act on them (English's pairs, under the plain heading, as ever).
    void languageChanged();
    // Both of the above from the customer language flow, which outlives
    // this one's use of it.
    void followLanguageOf(CustomerLanguageFlow& customerLanguage);

    // Reads the file on a job once `delay` has passed (the window comes
    // first); until it is in, lookups find only what was taught meanwhile
    // and nothing is written.
    void startLoading(int delayMs);
    // For the panes: the remembered English of the input, tagged "记忆".
    std::optional<LocalTranslation> lookup(const GbkText& input);
    // A reply went out as `english`; `written` is what the program had put
    // in the pane for that input. An English the operator changed is
    // remembered; one sent as written adds nothing.
    void onTranslationSent(const GbkText& input, const GbkText& english, const GbkText& written);
    // False when nothing was remembered for the input.
    bool forget(const GbkText& input);
    // Shutdown, once the jobs are done: what is not on disk yet is written
    // here, on the calling thread. Nothing is, when a job of this flow is
    // still running (left behind in a file system that does not answer).
    void flush();

    TranslationMemory& memory() { return m_memory; }
    // The list's changes go through here so they are saved.
    void onListEdited();

    // The window's side, once the panes exist: the panes ask the memory for
    // the input (after the sources added before), `forgetButton` shows
    // beside a remembered answer and forgets it, and the list's 存为常用语
    // saves a pair into `canned`. All but the panes outlive the flow.
    void attachWindow(TranslationPanes& panes, EditBox& input, QPushButton& forgetButton, CannedReplyStore& canned);
    // Shutdown: the panes are about to go.
    void detachPanes() { m_panes = nullptr; }
    // The input is about to change: the memory's answer is no longer shown.
    void inputChanging() { m_shown = false; }
    // After a change of the input or the English: the forget button shows
    // beside an untouched remembered answer only.
    void showForgetButton();
    // The forget button: the input's pair goes, and the engines take over.
    void forgetShown();
    // 存为常用语: a canned reply under a code of its own ("m1", "m2", ...),
    // which the operator may rename on the 常用语 page.
    void makeCannedReply(const QString& chinese, const QString& english);

private:
    struct LoadSlot;
    void loadOnJob();
    void adoptLoad();
    void changed();
    void saveSoon();
    void saveNow();
    void say(const QString& text);
    // This flow for English, another language's own flow otherwise.
    MemoryFlow& current();
    // The list, held by the English flow, shows this flow's pairs.
    bool isListed() const { return m_owner->m_list && m_owner->m_listed == this; }

    std::string m_path;
    QThreadPool& m_jobs;
    MemoryList* m_list;
    Now m_now;
    TranslationMemory m_memory;
    std::shared_ptr<LoadSlot> m_load;
    QTimer* m_saveTimer = nullptr;
    QTimer* m_loadTimer = nullptr;
    bool m_loaded = false;
    // Jobs of this flow started and not yet returned from the file system.
    std::shared_ptr<std::atomic<int>> m_jobsInFlight = std::make_shared<std::atomic<int>>(0);
    bool m_writable = true; // false: an unreadable file could not be set aside
    bool m_saving = false;
    bool m_saidFailure = false;
    std::uint64_t m_savedRevision = 0;
    TranslationPanes* m_panes = nullptr;
    EditBox* m_input = nullptr;
    QPushButton* m_forgetButton = nullptr;
    CannedReplyStore* m_canned = nullptr;
    bool m_shown = false; // the English pane holds the memory's answer for the input
    std::function<std::string()> m_language;
    std::map<std::string, std::unique_ptr<MemoryFlow>> m_otherLanguages;
    // The English flow, which holds the list and the other languages' flows
    // (itself for English); on it, the flow the list shows and its language.
    MemoryFlow* m_owner = this;
    MemoryFlow* m_listed = this;
    std::string m_listedLanguage = "en";
};

} // namespace liaison
