/*
 * Keeps each relay account's customer language. The per-account book is read from the file on a
 * pool job, merged with what the run has learnt meanwhile, and written back on further jobs
 * whenever remember() changes a record. Customer lines, the service's answer and the operator's
 * choice update the ConversationLanguage state. Each change goes through changed(), which hands
 * the line and conversation languages to the panes, sets the window's tags and text direction, and
 * calls the changed handler. When the applied conversation language moves, retranslate() asks the
 * panes to translate again. A shared atomic counts the jobs still running, so flush() never writes
 * alongside one.
 */
#include "app/flows/customer_language_flow.h"

#include "app/adapters/window_ports.h"
#include "app/controls/edit_box.h"
#include "app/run_then_callback.h"
#include "app/window/controls.h"
#include "app/window/customer_language_box.h"
#include "app/window/engine_settings_group.h"
#include "text/diagnostic_log.h"
#include "text/language_names.h"
#include "translate/engine_kinds.h"
#include "translate/engine_settings.h"
#include "translate/translation_panes.h"
#include "translate/translation_result.h"

#include <unicode/locid.h>

#include <QThreadPool>
#include <utility>

namespace liaison {

// An empty code is false without asking ICU; otherwise ICU decides from the locale's likely
// script, so "ar" gives true and "fr" false.
bool isRightToLeftLanguage(const std::string& code)
{
    if (code.empty())
        return false;
    return icu::Locale(code.c_str()).isRightToLeft();
}

// Only engines for which engineShortfall reports nothing count, taken in settings order. An engine
// findEngineKind does not know, or one with no language list, adds no codes. Codes starting "zh"
// are dropped, and a code offered by two engines stays once, where the first engine put it.
std::vector<std::string> offeredLanguages(const EngineSettings& settings)
{
    std::vector<std::string> ids;
    for (const std::string& id : settings.order)
        if (engineShortfall(settings, id).empty())
            ids.push_back(id);
    if (ids.empty())
        ids.push_back("google"); // what the chain falls back to
    std::vector<std::string> codes;
    for (const std::string& id : ids) {
        const EngineKind* kind = findEngineKind(id);
        if (!kind || !kind->languages)
            continue;
        for (const std::string& code : kind->languages().languages())
            if (!code.starts_with("zh") && std::find(codes.begin(), codes.end(), code) == codes.end())
                codes.push_back(code);
    }
    return codes;
}

namespace {

// The language a translated pane's tag names: nothing for English.
GbkText tagName(const std::string& code)
{
    return code == ConversationLanguage::kDefault ? GbkText() : languageNameInChinese(code);
}

} // namespace

CustomerLanguageFlow::CustomerLanguageFlow(GbkText path, QThreadPool& files)
    : m_path(std::move(path))
    , m_files(files)
{
}

CustomerLanguageFlow::~CustomerLanguageFlow() = default;

void CustomerLanguageFlow::startLoading()
{
    // Counted before the job is queued and uncounted inside the job on the pool thread, so flush()
    // sees a read still running even if its callback never comes.
    ++*m_jobsInFlight;
    runThenCallback(
        m_files, this,
        [path = m_path, inFlight = m_jobsInFlight] {
            CustomerLanguageBook book = readCustomerLanguages(path);
            --*inFlight;
            return book;
        },
        [this](CustomerLanguageBook book) {
            // Records already in m_book overwrite the file's: an account fixed by setFixed before
            // the read ends keeps that choice even when the file names another.
            m_loaded = true;
            // What this run learnt before the file came in wins over it.
            for (auto& [account, record] : m_book)
                book[account] = record;
            m_book = std::move(book);
            // setFixed and noteCustomerLine set m_seenLine, so the stored record is adopted only
            // when the current account's live state came from neither.
            if (!m_seenLine) {
                const auto it = m_book.find(m_account.bytes());
                if (it != m_book.end())
                    adopt(it->second);
            }
            // remember() held back writing until the load ended and left the book dirty; the
            // merged book is written now.
            if (m_dirty)
                saveNow();
        });
}

void CustomerLanguageFlow::setAccount(const GbkText& account)
{
    // The same account keeps its live state. A new one forgets the last line and adopts its stored
    // record, or an empty record (automatic, nothing detected) when the book has none.
    if (account == m_account)
        return;
    m_account = account;
    m_seenLine = false;
    m_lastLine = {};
    const auto it = m_book.find(account.bytes());
    adopt(it != m_book.end() ? it->second : CustomerLanguageRecord{});
}

void CustomerLanguageFlow::adopt(const CustomerLanguageRecord& record)
{
    m_state = ConversationLanguage(record.detected, record.fixed);
    changed();
}

void CustomerLanguageFlow::noteCustomerLine(const LanguageDetection& line)
{
    m_seenLine = true;
    m_lastLine = line;
    // A line CLD2 is unsure of goes to the service as "auto": it counts
    // once the service has named its language (onCustomerAnswered).
    m_awaitingService = !m_englishOnly && m_state.lineLanguage(line) == kAnyLanguage;
    // The record is remembered only when observe reports a change.
    if (!m_awaitingService && m_state.observe(line))
        remember();
    // The line's own language may differ from the conversation's even when
    // that stays: the pane is translated from it (the pane is written next).
    const std::string before = m_appliedConversation;
    changed();
    if (conversationLanguage() != before)
        retranslate(false);
}

void CustomerLanguageFlow::onCustomerAnswered(const std::string& serviceLanguage)
{
    // Only the first answer after a line left to the service counts; clearing the flag makes later
    // answers return here.
    if (!m_awaitingService)
        return;
    m_awaitingService = false;
    if (!m_state.observe(m_lastLine, serviceLanguage))
        return;
    remember();
    const std::string before = m_appliedConversation;
    changed();
    if (conversationLanguage() != before)
        retranslate(false);
}

void CustomerLanguageFlow::setFixed(const std::string& language)
{
    if (language == m_state.fixed())
        return;
    m_seenLine = true; // the operator's word wins over a file still coming in
    m_state.setFixed(language);
    remember();
    changed();
    // Unlike a switch caused by a line, the operator's choice re-sends the customer's pane too.
    retranslate(true);
}

void CustomerLanguageFlow::setEnglishOnly(bool englishOnly)
{
    if (englishOnly == m_englishOnly)
        return;
    // m_state is left alone, so detection goes on and turning English-only off brings back the
    // detected language.
    m_englishOnly = englishOnly;
    changed();
    retranslate(true);
}

bool CustomerLanguageFlow::lineReadsRightToLeft() const
{
    const std::string line = lineLanguage();
    // A line left to the service (kAnyLanguage) reads in the conversation's direction.
    return isRightToLeftLanguage(line == kAnyLanguage ? conversationLanguage() : line);
}

std::string CustomerLanguageFlow::conversationLanguage() const
{
    return m_englishOnly ? std::string(ConversationLanguage::kDefault) : m_state.language();
}

std::string CustomerLanguageFlow::lineLanguage() const
{
    return m_englishOnly ? std::string(ConversationLanguage::kDefault) : m_state.lineLanguage(m_lastLine);
}

void CustomerLanguageFlow::remember()
{
    CustomerLanguageRecord record{m_state.detected(), m_state.fixed()};
    if (record.detected == ConversationLanguage::kDefault)
        record.detected.clear();
    const auto it = m_book.find(m_account.bytes());
    if (it != m_book.end() && it->second == record)
        return;
    if (it == m_book.end() && record == CustomerLanguageRecord{})
        return; // an English account with no choice needs no line
    m_book[m_account.bytes()] = std::move(record);
    m_dirty = true;
    // Until the file is in, a write would lose the other accounts.
    if (m_loaded)
        saveNow();
}

void CustomerLanguageFlow::saveNow()
{
    if (m_saving)
        return; // the job that ends writes again
    m_saving = true;
    // The book is copied into the job, which writes that snapshot. A change made while it runs
    // sets m_dirty again, and the callback saves once more.
    m_dirty = false;
    ++*m_jobsInFlight;
    runThenCallback(
        m_files, this,
        [path = m_path, book = m_book, inFlight = m_jobsInFlight] {
            const bool written = writeCustomerLanguages(path, book);
            --*inFlight;
            return written;
        },
        [this](bool written) {
            m_saving = false;
            // On failure m_dirty stays false, so nothing retries until the next change marks the
            // book dirty.
            if (!written)
                diag::warning("language", "customer languages not saved; kept for this run");
            if (m_dirty)
                saveNow();
        });
}

void CustomerLanguageFlow::flush()
{
    // A job left behind in a file system that does not answer may still
    // write: never race it.
    if (!m_dirty || !m_loaded || m_jobsInFlight->load() != 0)
        return;
    m_dirty = false;
    // This write is synchronous on the calling thread, unlike saveNow's job.
    if (!writeCustomerLanguages(m_path, m_book))
        diag::warning("language", "customer languages not saved at shutdown");
}

void CustomerLanguageFlow::attachWindow(
    const Controls& controls, WindowPorts& ports, TranslationPanes& panes, ApplyLanguages applyToPanes)
{
    m_controls = &controls;
    m_ports = &ports;
    m_panes = &panes;
    m_applyToPanes = std::move(applyToPanes);
    panes.setCustomerAnsweredHandler([this](const std::string& detected) { onCustomerAnswered(detected); });
    connect(controls.customerLanguageBox, &CustomerLanguageBox::languageChosen, this,
        [this](const std::string& code) { setFixed(code); });
    // This shows the current state at once, before any line or choice arrives.
    showInWindow();
}

void CustomerLanguageFlow::followEngineSettings(const EngineSettings& current)
{
    const auto apply = [this](const EngineSettings& settings) {
        m_controls->customerLanguageBox->setLanguages(offeredLanguages(settings));
        setEnglishOnly(settings.customerLanguage == "english");
    };
    apply(current);
    EngineSettingsGroup* group = m_controls->engineSettingsGroup;
    // apply is copied into the slot with the group pointer, and the settings are read again at
    // each save. Using this as the context drops the connection with the flow.
    connect(group, &EngineSettingsGroup::saveRequested, this, [apply, group] { apply(group->settings()); });
}

void CustomerLanguageFlow::changed()
{
    showInWindow();
    if (m_onChanged)
        m_onChanged();
}

void CustomerLanguageFlow::showInWindow()
{
    const std::string line = lineLanguage();
    const std::string conversation = conversationLanguage();
    // These are recorded even before any panes are attached; the callers compare against them to
    // decide on retranslation.
    m_appliedLine = line;
    m_appliedConversation = conversation;
    if (m_panes && m_applyToPanes)
        m_applyToPanes(line, conversation);
    // Before attachWindow there is no box or tag to set.
    if (!m_controls)
        return;
    CustomerLanguageBox* box = m_controls->customerLanguageBox;
    box->showState(m_state.detected(), m_state.fixed());
    // Under English-only the box still shows the detected and fixed state, but cannot be changed.
    box->setEnabled(!m_englishOnly);
    // A line left to the service to detect ("auto") is shown as the
    // conversation's until its answer says otherwise.
    const std::string shownLine = line == "auto" ? conversation : line;
    // The customer's translation follows the line, while the reply's translation and
    // back-translation follow the conversation. tagName leaves the tag empty for English.
    m_ports->setPaneLanguage(Pane::CustomerTranslation, tagName(shownLine));
    m_ports->setPaneLanguage(Pane::MyTranslation, tagName(conversation));
    m_ports->setPaneLanguage(Pane::BackTranslation, tagName(conversation));
    m_controls->customerOriginalBox->setRightToLeft(isRightToLeftLanguage(shownLine));
    m_controls->myTranslationBox->setRightToLeft(isRightToLeftLanguage(conversation));
}

void CustomerLanguageFlow::retranslate(bool customerPane)
{
    if (!m_panes || !m_controls)
        return;
    // Empty panes are not re-sent.
    if (customerPane && !m_controls->customerOriginalBox->text().empty())
        m_panes->sourceChanged(Pane::CustomerOriginal);
    if (!m_controls->inputBox->text().empty())
        m_panes->sourceChanged(Pane::Input);
}

} // namespace liaison
