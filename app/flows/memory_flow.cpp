/*
 * Keeps the translation memory: loads its file on the pool after a delay, merges pairs taught
 * before it arrived, answers lookups for the panes, remembers corrected translations and writes
 * the file shortly after each change. The flow built with a list serves the language whose file
 * name is kMemoryFileName and owns one flow per other conversation language, made on first use
 * with m_owner pointing back; current() picks the one for the language in force, and the public
 * entry points forward to it. Writes go one at a time, driven by a single-shot timer and a
 * revision number, and flush() writes synchronously at exit unless a job is still stuck.
 */
#include "app/flows/memory_flow.h"

#include "app/controls/edit_box.h"
#include "app/controls/qt_text.h"
#include "app/flows/canned_reply_store.h"
#include "app/flows/customer_language_flow.h"
#include "app/run_then_callback.h"
#include "app/window/memory_list.h"
#include "storage/canned_replies.h"
#include "storage/memory_file.h"
#include "text/diagnostic_log.h"
#include "text/language_names.h"
#include "translate/translation_panes.h"

#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <ctime>
#include <mutex>

namespace liaison {

namespace {

// Long enough to gather a burst of changes into one write, short enough
// that a crash loses no more than the last pair.
constexpr int kSaveDelayMs = 300;

} // namespace

// Where the loading job leaves its result; shared, so a job that ends after
// the flow is gone finds it intact.
struct MemoryFlow::LoadSlot {
    std::mutex mutex;
    std::optional<TranslationMemory> memory;
    MemoryFileLoad file;

    // Runs on a pool job, or on the UI thread from flush(); the file is read and loaded outside
    // the lock, which is held only to publish memory and file together for adoptLoad.
    void read(const std::string& path, std::int64_t now)
    {
        MemoryFileLoad read = loadMemoryFile(path, now);
        TranslationMemory loaded;
        loaded.load(std::move(read.pairs));
        std::lock_guard lock(mutex);
        memory.emplace(std::move(loaded));
        file = std::move(read);
    }
};

// Without a clock given, time is std::time in seconds as 64 bits; lookups, remembering and loading
// all stamp with this clock.
MemoryFlow::MemoryFlow(std::string path, QThreadPool& jobs, MemoryList* list, Now now)
    : m_path(std::move(path))
    , m_jobs(jobs)
    , m_list(list)
    , m_now(now ? std::move(now) : Now([] { return static_cast<std::int64_t>(std::time(nullptr)); }))
{
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, &MemoryFlow::saveNow);
    if (m_list) {
        // The list gets this memory before the file is read, so it shows pairs taught meanwhile.
        m_list->setMemory(&m_memory);
        connect(m_list, &MemoryList::memoryEdited, this, &MemoryFlow::onListEdited);
    }
}

MemoryFlow::~MemoryFlow()
{
    // The list keeps a raw pointer to a memory of this flow or of one it owns; cleared before both
    // are destroyed.
    if (m_list)
        m_list->setMemory(nullptr);
}

void MemoryFlow::startLoading(int delayMs)
{
    // Kept in m_loadTimer so flush() can tell a load that has not yet started.
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, &MemoryFlow::loadOnJob);
    m_loadTimer->start(delayMs);
}

void MemoryFlow::loadOnJob()
{
    // A fresh slot each load; the job holds its own shared copy of it.
    m_load = std::make_shared<LoadSlot>();
    // Decremented by the job itself rather than its callback, so a count above zero in flush()
    // means the file operation has not returned.
    m_jobsInFlight->fetch_add(1);
    runThenCallback(
        m_jobs, this,
        [slot = m_load, path = m_path, now = m_now(), inFlight = m_jobsInFlight] {
            slot->read(path, now);
            inFlight->fetch_sub(1);
            return true;
        },
        [this](bool) { adoptLoad(); });
}

void MemoryFlow::adoptLoad()
{
    // Runs once, from the job's callback or from flush(), whichever comes first; a slot the job
    // has not filled yet is left alone.
    if (m_loaded || !m_load)
        return;
    std::optional<TranslationMemory> loaded;
    MemoryFileLoad file;
    {
        std::lock_guard lock(m_load->mutex);
        if (!m_load->memory)
            return;
        loaded = std::move(m_load->memory);
        file = std::move(m_load->file);
    }
    m_loaded = true;
    // Nothing taught yet: the loaded memory is taken whole and its revision counts as saved, so
    // the saveSoon below writes nothing.
    if (m_memory.size() == 0) {
        m_memory = std::move(*loaded);
        m_savedRevision = m_memory.revision(); // as on disk
    } else {
        // Pairs taught before the file was in are the newer ones.
        std::vector<MemoryPair> pairs = loaded->pairs();
        for (MemoryPair& pair : m_memory.pairs())
            pairs.push_back(std::move(pair));
        m_memory.load(std::move(pairs)); // not on disk yet
    }
    // The old file was renamed away, so the path stays writable and the empty memory may be
    // written there; the next two cases stop all writes this run.
    if (!file.setAsideAs.empty()) {
        diag::warning("memory", "the translation memory file could not be read; set aside, starting empty");
        say(QStringLiteral("翻译记忆文件无法读取，已改名保存为 %1，翻译记忆从空白开始。")
                .arg(QString::fromStdString(file.setAsideAs)));
    } else if (file.notRegular) {
        m_writable = false;
        diag::warning("memory", "the translation memory file is not a regular file; not read nor written this run");
        say(QStringLiteral("翻译记忆文件不是普通文件（可能是管道或设备），本次运行不读取也不写入它。"));
    } else if (file.setAsideFailed) {
        m_writable = false;
        diag::warning("memory", "the translation memory file could not be read nor set aside; not written this run");
        say(QStringLiteral("翻译记忆文件无法读取，也无法改名；本次运行不会写入它。"));
    } else if (m_memory.size() > 0) { // no file, nothing to say
        diag::info("memory", "translation memory read: " + std::to_string(m_memory.size()) + " pairs");
    }
    if (isListed())
        m_owner->m_list->refresh();
    // Writes out a merge or pairs taught meanwhile; saveNow skips it when the revision is already
    // on disk.
    saveSoon(); // pairs taught meanwhile
}

std::optional<LocalTranslation> MemoryFlow::lookup(const GbkText& input)
{
    std::optional<GbkText> english = m_memory.lookup(input, m_now());
    if (!english)
        return std::nullopt;
    // saveNow writes only if the lookup changed the revision.
    saveSoon(); // the pair was used: it goes last when the cap bites
    return LocalTranslation{std::move(*english), "记忆"_gbk};
}

MemoryFlow& MemoryFlow::current()
{
    // With no language source set, the memory is the one for "en".
    const std::string name = memoryFileNameFor(m_language ? m_language() : std::string("en"));
    if (name == kMemoryFileName)
        return *this;
    // operator[] makes an empty slot for a new name, filled at once; its load starts without delay
    // because it is needed now, and until it is in, lookups there find nothing and taught pairs
    // wait to be merged.
    std::unique_ptr<MemoryFlow>& other = m_otherLanguages[name];
    if (!other) {
        // No list of its own: languageChanged points the owner's list at its memory.
        other = std::make_unique<MemoryFlow>(name, m_jobs, nullptr, m_now);
        other->m_owner = this;
        other->startLoading(0);
    }
    return *other;
}

void MemoryFlow::followLanguageOf(CustomerLanguageFlow& customerLanguage)
{
    // Captures the customer-language flow by pointer, so that flow must outlive this one.
    setLanguage([flow = &customerLanguage] { return flow->conversationLanguage(); });
    customerLanguage.setChangedHandler([this] { languageChanged(); });
}

void MemoryFlow::languageChanged()
{
    if (!m_list)
        return;
    const std::string language = m_language ? m_language() : std::string("en");
    MemoryFlow& shown = current();
    if (&shown == m_listed && language == m_listedLanguage)
        return;
    // The flow for kMemoryFileName is listed as "en", any other as the language asked for;
    // makeCannedReply stores the approved text under this language.
    m_listedLanguage = &shown == this ? std::string("en") : language;
    // The language can change while the same flow serves it; then only the shown name changes.
    if (&shown != m_listed) {
        m_listed = &shown;
        m_list->setMemory(&shown.m_memory);
    }
    m_list->setLanguageName(&shown == this ? QString() : toQString(languageNameInChinese(language)));
}

void MemoryFlow::onTranslationSent(const GbkText& input, const GbkText& english, const GbkText& written)
{
    if (MemoryFlow& memory = current(); &memory != this)
        return memory.onTranslationSent(input, english, written);
    // Only corrections are remembered: an empty engine answer, or text sent just as the engine
    // gave it, teaches nothing.
    if (english.empty() || english == written)
        return;
    const std::uint64_t before = m_memory.revision();
    m_memory.remember(input, english, m_now());
    // remember may leave the revision as it was, and then no refresh or write follows.
    if (m_memory.revision() != before) {
        diag::info("memory", "a corrected translation was remembered");
        changed();
    }
}

bool MemoryFlow::forget(const GbkText& input)
{
    if (MemoryFlow& memory = current(); &memory != this)
        return memory.forget(input);
    if (!m_memory.forget(input))
        return false;
    changed();
    return true;
}

void MemoryFlow::onListEdited()
{
    // List edits belong to whichever flow's memory the list shows.
    m_listed->saveSoon();
}

void MemoryFlow::changed()
{
    if (isListed())
        m_owner->m_list->refresh();
    saveSoon();
}

void MemoryFlow::saveSoon()
{
    // A running timer is not restarted, so a steady stream of changes is still written every 300
    // ms instead of waiting for a pause.
    if (!m_saveTimer->isActive())
        m_saveTimer->start(kSaveDelayMs);
}

void MemoryFlow::saveNow()
{
    // Nothing is written before the load is adopted, since a write then would replace the file's
    // pairs; nor when writes are off or the revision is already on disk.
    if (!m_loaded || !m_writable || m_memory.revision() == m_savedRevision)
        return;
    if (m_saving) {
        saveSoon(); // after the write under way
        return;
    }
    m_saving = true;
    // The revision whose pairs the job copies; changes made during the write leave the memory
    // ahead of it.
    const std::uint64_t revision = m_memory.revision();
    m_jobsInFlight->fetch_add(1);
    runThenCallback(
        m_jobs, this,
        [pairs = m_memory.pairs(), path = m_path, inFlight = m_jobsInFlight] {
            const bool ok = saveMemoryFile(path, formatMemoryFile(pairs));
            inFlight->fetch_sub(1);
            return ok;
        },
        [this, revision](bool ok) {
            m_saving = false;
            if (ok) {
                m_savedRevision = revision;
                // Cleared so a later failure is reported again.
                m_saidFailure = false;
            } else if (!m_saidFailure) {
                m_saidFailure = true;
                diag::warning("memory", "the translation memory file could not be written");
                say(QStringLiteral("翻译记忆无法写入文件；改动暂时只在本次运行中有效。"));
            }
            // Changes made during a successful write are written next; after a failure the next
            // change tries again.
            if (m_memory.revision() != m_savedRevision && ok)
                saveSoon();
        });
}

void MemoryFlow::flush()
{
    // Each other-language flow checks its own jobs and writes its own file.
    for (auto& [name, other] : m_otherLanguages)
        other->flush();
    m_saveTimer->stop();
    if (m_jobsInFlight->load() > 0) {
        // A read or write of ours never came back (a file system that does
        // not answer): another write here would hang the same way.
        diag::warning("memory", "the translation memory file is still busy at exit; not written");
        return;
    }
    if (m_loadTimer && m_loadTimer->isActive()) {
        // Closed before the file was read: read it now, so what was taught
        // meanwhile joins it instead of replacing it.
        m_loadTimer->stop();
        m_load = std::make_shared<LoadSlot>();
        // Read synchronously on the UI thread, since no pool job was ever queued for it.
        m_load->read(m_path, m_now());
    }
    adoptLoad();
    if (!m_loaded || !m_writable || m_memory.revision() == m_savedRevision)
        return;
    // Synchronous at exit; the timer was stopped above, so no queued write follows.
    if (saveMemoryFile(m_path, formatMemoryFile(m_memory.pairs())))
        m_savedRevision = m_memory.revision();
    else
        diag::warning("memory", "the translation memory file could not be written at exit");
}

void MemoryFlow::attachWindow(
    TranslationPanes& panes, EditBox& input, QPushButton& forgetButton, CannedReplyStore& canned)
{
    m_panes = &panes;
    m_input = &input;
    m_forgetButton = &forgetButton;
    m_canned = &canned;
    // current() is asked at each lookup, so the memory used follows the conversation language;
    // m_shown records whether the English came from it.
    panes.addLocalTranslation([this](const GbkText& text) {
        std::optional<LocalTranslation> remembered = current().lookup(text);
        m_shown = remembered.has_value();
        return remembered;
    });
    connect(&forgetButton, &QPushButton::clicked, this, &MemoryFlow::forgetShown);
    if (m_list)
        connect(m_list, &MemoryList::cannedReplyWanted, this, &MemoryFlow::makeCannedReply);
}

void MemoryFlow::showForgetButton()
{
    // Shown only while the panes show local English that this memory supplied.
    if (m_forgetButton)
        m_forgetButton->setVisible(m_panes && m_panes->englishIsLocal() && m_shown);
}

void MemoryFlow::forgetShown()
{
    if (!m_panes || !m_panes->englishIsLocal() || !m_shown)
        return;
    // Forgets the pair for the input as it stands, in the current language's memory.
    forget(m_input->text());
    // The engines take over the input as it stands.
    m_shown = false;
    // m_shown is cleared first, so the panes retranslate with the engines and the button hides.
    m_panes->sourceChanged(Pane::Input);
    showForgetButton();
}

void MemoryFlow::makeCannedReply(const QString& chinese, const QString& english)
{
    if (!m_canned)
        return;
    std::vector<CannedReply> replies = m_canned->replies();
    // A code not used by any existing reply.
    CannedReply reply{freeCannedCode(replies), chinese.toStdString(), {}};
    // The pair's text is the approved one in the language the list shows.
    setApprovedText(reply, m_listedLanguage, english.toStdString());
    // A reply with a problem is reported and nothing is saved.
    if (const std::string problem = cannedReplyProblem(reply); !problem.empty()) {
        say(QStringLiteral("不能存为常用语：") + QString::fromStdString(problem));
        return;
    }
    const QString code = QString::fromStdString(reply.code);
    replies.push_back(std::move(reply));
    if (m_canned->save(std::move(replies)))
        say(QStringLiteral("已存为常用语 %1").arg(code));
    else
        say(QStringLiteral("常用语文件无法写入，未存入。"));
}

void MemoryFlow::say(const QString& text)
{
    if (m_owner->m_list)
        m_owner->m_list->setStatus(text);
}

} // namespace liaison
