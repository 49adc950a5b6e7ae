#include "app/program.h"

#include "app/adapters/message_box.h"
#include "app/adapters/poll_world.h"
#include "app/adapters/ui_bridge.h"
#include "app/adapters/window_ports.h"
#include "app/controls/edit_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/tab_control.h"
#include "app/controls/virtual_key.h"
#include "app/event_wiring.h"
#include "app/flows/canned_reply_store.h"
#include "app/flows/canned_tab_flow.h"
#include "app/flows/canned_typing_flow.h"
#include "app/flows/customer_language_flow.h"
#include "app/flows/desktop_shortcut_flow.h"
#include "app/flows/engine_settings_flow.h"
#include "app/flows/glossary_flow.h"
#include "app/flows/lookup_flow.h"
#include "app/flows/memory_flow.h"
#include "app/flows/panes_flow.h"
#include "app/flows/send_flow.h"
#include "app/flows/tray_flow.h"
#include "app/media/sound_player_qt.h"
#include "app/platform/gnome_shortcut.h"
#include "app/platform/hotkey.h"
#include "app/platform/termination.h"
#include "app/run_then_callback.h"
#include "app/skin/skin_loader.h"
#include "app/window/engine_settings_group.h"
#include "app/window/main_window.h"
#include "app/window/on_top_keeper.h"
#include "app/window/visibility.h"
#include "relay/poll_scheduler.h"
#include "storage/canned_replies.h"
#include "storage/chat_log.h"
#include "storage/customer_languages.h"
#include "storage/glossary.h"
#include "storage/memory_file.h"
#include "storage/settings.h"
#include "text/diagnostic_log.h"
#include "translate/engine_settings.h"
#include "translate/phone_numbers.h"
#include "translate/translation_panes.h"

#include <QGuiApplication>
#include <QTimer>
#include <memory>

namespace liaison {

namespace {

constexpr int kMemoryLoadDelayMs = 1000;
constexpr int kSoundLoadDelayMs = 1000; // after the first frame; long before a poll's sound
// The skin the window is drawn with, of those the skin engine holds.
constexpr int kWindowSkin = 13;
// How long shutdown gives the jobs once their requests are cancelled.
constexpr int kJobsGraceMs = 2000;

} // namespace

Program::Program(ProgramHooks hooks)
    : m_hooks(std::move(hooks))
    , m_clock(m_hooks.clock ? *m_hooks.clock : systemClock())
    , m_endpoints(readEndpointsFor(m_hooks.shippedFolder))
{
    if (!m_hooks.messages) {
        m_ownMessages = std::make_unique<DialogMessageSink>();
        m_hooks.messages = m_ownMessages.get();
    }
    if (!m_hooks.openUrl)
        m_hooks.openUrl = desktopUrlOpener();
    if (!m_hooks.fatal)
        m_hooks.fatal = showFatalError;
    if (!m_hooks.sounds) {
        m_ownSounds = std::make_unique<QtSoundPlayer>(m_hooks.shippedFolder, soundModuleIn(m_hooks.shippedFolder));
        m_hooks.sounds = m_ownSounds.get();
    }

    m_window = std::make_unique<MainWindow>();
    m_ports = std::make_unique<WindowPorts>(m_window->controls());
    // Answers come back as queued calls on this object, so none runs once
    // the program is gone.
    auto post = [this](std::function<void()> call) { postTo(this, std::move(call)); };
    // The engines of translation.ini in the working folder; without it,
    // Google alone at the endpoints' translation host. The account page's
    // 翻译服务 group shows them and replaces them.
    const EngineSettings engineSettings = readEngineSettings("translation.ini", m_endpoints.translationHost);
    m_spans->setPrivateData(engineSettings.privateData);
    auto engines = std::make_shared<EngineSwitch>(makeEngineChain(engineSettings, m_spans));
    m_panes = std::make_unique<TranslationPanes>(
        *m_ports, translatorOf(engines), std::move(post), TranslationPanes::Timing{});
    addCannedReplies(translatorOf(engines));
    const Controls& c = m_window->controls();
    m_memory = std::make_unique<MemoryFlow>(kMemoryFileName, m_pools.memory(), c.memoryList);
    // Asked after a reply inserted from the canned ones: that one the
    // operator has just chosen.
    m_memory->attachWindow(*m_panes, *c.inputBox, *c.forgetMemoryButton, *m_cannedReplies);
    m_panesFlow = std::make_unique<PanesFlow>(c, *m_panes, *m_memory);
    m_customerLanguage = std::make_unique<CustomerLanguageFlow>(customerLanguagesPath(), m_pools.memory());
    m_memory->followLanguageOf(*m_customerLanguage);
    m_customerLanguage->attachWindow(
        c, *m_ports, *m_panes, [panes = m_panes.get()](const std::string& line, const std::string& conversation) {
            panes->setCustomerLanguages(line, conversation);
        });
    m_customerLanguage->followEngineSettings(engineSettings);
    EngineSettingsGroup& engineGroup = *c.engineSettingsGroup;
    engineGroup.showSettings(engineSettings, m_endpoints.translationHost);
    m_engineSettings = std::make_unique<EngineSettingsFlow>(
        engineGroup, std::move(engines), m_spans, "translation.ini"_gbk, m_endpoints.translationHost);
    m_bridgeTarget = std::make_unique<QObject>();
    m_bridge = UiBridge::create(m_bridgeTarget.get());
    m_pollWorld = std::make_shared<PollWorld>(m_relay, m_bridge, m_window.get(), m_hooks.sounds, m_clock);
    m_pollWorld->view.setCustomerLineHandler([flow = m_customerLanguage.get()](const LanguageDetection& line) {
        flow->noteCustomerLine(line);
        return flow->lineReadsRightToLeft();
    });
    m_send = std::make_unique<SendFlow>(c, *m_ports, *m_relay, m_pools.fetches(), m_requests);
    m_send->setPanes(m_panes.get());
    m_lookup = std::make_unique<LookupFlow>(*c.lookupButton, *m_ports, *m_hooks.messages, *m_relay,
        m_endpoints.profileBaseUrl, m_pools.fetches(), m_requests);
    m_lookup->setAccountAppliedHandler(
        [flow = m_customerLanguage.get()](const GbkText& account) { flow->setAccount(account); });
    m_panes->setEnglishSettledHandler([this] { m_send->onEnglishSettled(); });
    m_send->setTranslationSentHandler([this](const GbkText& input, const GbkText& english, const GbkText& written) {
        m_memory->onTranslationSent(input, english, written);
    });
    m_scheduler
        = std::make_unique<PollScheduler>([world = m_pollWorld, cancel = m_requests] { world->pollOnce(cancel); });

    wireEvents(*m_window, *this, {*m_hooks.messages, m_hooks.openUrl, m_endpoints.makerPageUrl, *m_scheduler});
    connect(m_window.get(), &MainWindow::willBeDestroyed, this, &Program::shutDown);
    // SIGTERM, SIGINT and SIGHUP, from the start: a request that comes while
    // starting is handled as soon as the event loop runs.
    watchTerminationRequests(this, [this] { m_window->close(); });
}

Program::~Program()
{
    // The same order as when the window goes (a second run finds each
    // worker already stopped).
    stopWorkers();
    m_phoneBackgroundStep.join();
}

bool Program::start()
{
    const Controls& c = m_window->controls();

    // 1. The skin; the one fatal condition of the program.
    QString error;
    if (!attachSkin(kWindowSkin, &error)) {
        m_shutDown = true; // nothing is saved, sent or looked up after a fatal error
        m_send->stop();
        m_lookup->stop();
        diag::warning("app", "cannot start: " + error.toStdString());
        m_hooks.fatal(error);
        return false;
    }
    // The tray icon: a way back to the hidden window on every desktop that
    // has a tray, marked while a customer message waits unseen. Asking for
    // the tray waits on the session bus, and the sound module is a dozen
    // libraries: both after the first frame.
    m_tray = std::make_unique<TrayFlow>(*m_window);
    connect(c.customerOriginalBox, &EditBox::textChanged, m_tray.get(), [this] { m_tray->noteCustomerMessage(); });
    m_window->afterFirstFrame([this] {
        // The canned replies and the glossary are read, and their files
        // watched, once the window is up: neither is on the first screen.
        m_cannedReplies->start();
        m_glossary->start();
        m_tray->start();
        if (m_desktopShortcut)
            m_desktopShortcut->setTrayAvailable(m_tray->available());
        if (m_ownSounds)
            QTimer::singleShot(kSoundLoadDelayMs, m_ownSounds.get(), &QtSoundPlayer::preload);
        // libphonenumber with its dozen libraries, loaded and relocated off
        // this thread; a translation that comes sooner opens it itself.
        m_phoneBackgroundStep.start([] { openPhoneModule(); });
    });
    // 2. F2, delivered to enterSendLabel's toggleKeyPressed.
    if (m_hooks.hotKey) {
        m_hotKey = createGlobalHotKey();
        m_hotKeyId = registerToggleHotKey(*m_hotKey, c.enterSendLabel, 0, kVirtualKeyF2);
        if (m_hotKeyId == 0)
            diag::warning("app", "F2 could not be taken as a global hot key");
        // Where the desktop hears the keys rather than an X server (Wayland),
        // F2 comes from the desktop's portal, or the account page says how
        // to have it.
        m_desktopShortcut = std::make_unique<DesktopShortcutFlow>(*c.desktopNoticeRow, *c.enterSendLabel,
            m_hooks.session.value_or(currentDesktopSession()),
            toggleCommandFor(QCoreApplication::applicationFilePath()));
        // One press, one toggle: where the desktop delivers F2 the X grab
        // goes, so a compositor that passes the key on to Xwayland as well
        // cannot toggle twice.
        connect(m_desktopShortcut.get(), &DesktopShortcutFlow::boundByDesktop, this, [this] { m_hotKey.reset(); });
        // Connecting to the session bus waits on it: after the first frame.
        m_window->afterFirstFrame([flow = m_desktopShortcut.get()] { flow->start(); });
    }
    // The translation memory comes in on a job a moment after the window
    // is up: reading 20,000 pairs would otherwise take CPU from the start.
    m_memory->startLoading(kMemoryLoadDelayMs);
    m_customerLanguage->startLoading();
    // 3. Today's log, through the view that keeps it on disk.
    m_pollWorld->view.loadTodayLog();
    // 4. The account page, before the window is shown: the pages hidden
    // then are neither shown nor laid out for the first frame.
    c.tabs->setCurrentIndex(kAccountPage);
    // 5.-7. Bottom right, always on top, shown and active.
    placeBottomRight(m_window.get());
    setAlwaysOnTop(m_window.get(), true);
    new OnTopKeeper(m_window.get()); // kept above each time it comes back
    makeWindowVisible(m_window.get());
    // 8. The history list.
    c.historyFileList->setDirectory(chatLogDirectory());
    // 9. The remembered send mode and account.
    restoreSettings(*m_ports);

    // The session's end reaches the program like a close of the window.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { m_window->close(); });
        connect(app, &QCoreApplication::aboutToQuit, this, &Program::shutDown);
    }
    diag::info("app", "started");
    return true;
}

void Program::addCannedReplies(TranslateFunction translate)
{
    // "常用语.txt" beside "setting.ini"; the input line offers its replies and
    // the panes take an inserted reply's approved English as its translation.
    m_cannedReplies = std::make_unique<CannedReplyStore>(cannedRepliesPath(), m_pools.canned());
    const Controls& c = m_window->controls();
    m_cannedTyping = std::make_unique<CannedTypingFlow>(*m_cannedReplies, *c.inputBox, m_window.get());
    m_cannedTyping->attachPanes(*m_panes, [this] { return m_customerLanguage->conversationLanguage(); });
    m_window->setEscapeHandler([typing = m_cannedTyping.get()] { return typing->closeListOnEscape(); });
    m_cannedTab = std::make_unique<CannedTabFlow>(
        *c.cannedRepliesPage, *m_cannedReplies, std::move(translate), m_pools.canned(), m_requests);
    // "术语表.txt" beside it, read on the same pool; its terms go to every engine.
    m_glossary = std::make_unique<GlossaryFlow>(*c.cannedRepliesPage, m_spans, glossaryPath(), m_pools.canned());
}

void Program::stopWorkers()
{
    // Release a worker waiting for the window first, then its fetches, so
    // the scheduler's short grace period is all shutdown ever waits. A poll
    // still in flight after it keeps its own share of the state and finds
    // the bridge closed. Sends, lookups and 翻译 are cancelled and end at
    // once; a memory write in flight is let finish.
    m_bridge->close();
    m_requests->cancel();
    m_send->stop();
    m_lookup->stop();
    m_panesFlow->stop();
    m_customerLanguage->detachPanes();
    m_cannedTyping->detachPanes();
    m_panes.reset();
    m_pools.waitForDone(kJobsGraceMs); // a job stuck in the file system is left behind
    m_scheduler->stop();
}

void Program::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The settings first: they wait for no worker.
    saveSettings(*m_ports);
    stopWorkers();
    m_memory->flush();
    m_customerLanguage->flush();
    saveTodayLog(m_window->controls().chatLogBox->text(), m_clock);
    m_window->hide();
    diag::info("app", "stopped");
    emit finished();
}

} // namespace liaison
