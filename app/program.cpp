#include "app/program.h"

#include "app/adapters/bridged_sound_player.h"
#include "app/adapters/message_box.h"
#include "app/adapters/ui_bridge.h"
#include "app/adapters/window_chat_view.h"
#include "app/adapters/window_ports.h"
#include "app/canned_reply_store.h"
#include "app/canned_tab_flow.h"
#include "app/canned_typing_flow.h"
#include "app/controls/edit_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/period_timer.h"
#include "app/controls/qt_text.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "app/controls/virtual_key.h"
#include "app/desktop_shortcut_flow.h"
#include "app/engine_settings_flow.h"
#include "app/event_wiring.h"
#include "app/media/sound_player_qt.h"
#include "app/platform/gnome_shortcut.h"
#include "app/platform/hotkey.h"
#include "app/platform/termination.h"
#include "app/send_flow.h"
#include "app/skin/skin_loader.h"
#include "app/window/engine_settings_group.h"
#include "app/window/main_window.h"
#include "app/window/visibility.h"
#include "net/http_get.h"
#include "relay/account_lookup.h"
#include "relay/poll_scheduler.h"
#include "relay/relay_poll.h"
#include "storage/canned_replies.h"
#include "storage/chat_log.h"
#include "storage/settings.h"
#include "text/diagnostic_log.h"
#include "text/file_ops.h"
#include "translate/engine_settings.h"
#include "translate/translation_client.h"
#include "translate/translation_panes.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QThreadPool>

namespace liaison {

// Everything a poll worker touches. Shared with the worker, so a poll
// that is still running when the window goes away finds it intact; its
// way into the window is the bridge, which is closed by then.
struct PollWorld {
    PollWorld(std::shared_ptr<UiBridge> bridge, MainWindow* window, SoundPlayer* sounds, const Clock& clock)
        : view(bridge, window, clock)
        , sounds(std::move(bridge), sounds)
        , clock(clock)
    {
    }

    RelayAddress relay;
    ChannelState channels;
    WindowChatView view;
    BridgedSoundPlayer sounds;
    const Clock& clock;
};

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
        m_ownSounds = std::make_unique<QtSoundPlayer>(m_hooks.shippedFolder);
        m_hooks.sounds = m_ownSounds.get();
    }

    m_window = std::make_unique<MainWindow>();
    m_ports = std::make_unique<WindowPorts>(m_window->controls());
    // Answers come back as queued calls on this object, so none runs once
    // the program is gone.
    auto post = [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    // The engines of translation.ini in the working folder; without it,
    // Google alone at the endpoints' translation host. The account page's
    // 翻译服务 group shows them and replaces them.
    const EngineSettings engineSettings = readEngineSettings("translation.ini", m_endpoints.translationHost);
    auto engines = std::make_shared<EngineSwitch>(makeEngineChain(engineSettings));
    m_panes = std::make_unique<TranslationPanes>(
        *m_ports, translatorOf(engines), std::move(post), TranslationPanes::Timing{});
    m_jobs = std::make_unique<QThreadPool>();
    m_jobs->setMaxThreadCount(2);
    addCannedReplies(translatorOf(engines));
    EngineSettingsGroup& engineGroup = *m_window->controls().engineSettingsGroup;
    engineGroup.showSettings(engineSettings, m_endpoints.translationHost);
    m_engineSettings = std::make_unique<EngineSettingsFlow>(
        engineGroup, std::move(engines), "translation.ini"_gbk, m_endpoints.translationHost);
    m_lookupCaption = m_window->controls().lookupButton->text();
    m_bridgeTarget = std::make_unique<QObject>();
    m_bridge = UiBridge::create(m_bridgeTarget.get());
    m_pollWorld = std::make_shared<PollWorld>(m_bridge, m_window.get(), m_hooks.sounds, m_clock);
    m_send = std::make_unique<SendFlow>(m_window->controls(), *m_ports, m_pollWorld->relay, *m_jobs, m_requests);
    m_send->setPanes(m_panes.get());
    m_panes->setEnglishSettledHandler([this] { m_send->onEnglishSettled(); });
    m_scheduler = std::make_unique<PollScheduler>([world = m_pollWorld, cancel = m_requests] {
        PollContext context{world->relay, world->channels, world->view, world->sounds, world->clock};
        context.cancel = cancel;
        pollRelayOnce(context);
    });

    wireEvents(*m_window, *this);
    connect(m_window.get(), &MainWindow::willBeDestroyed, this, &Program::windowWillBeDestroyed);
    // SIGTERM and SIGINT, from the start: a request that comes while
    // starting is handled as soon as the event loop runs.
    watchTerminationRequests(this, [this] { m_window->close(); });
}

Program::~Program()
{
    // A poll still in flight keeps its own share of the state and finds
    // the bridge closed; nothing here waits for it. Sends and lookups are
    // cancelled and end at once.
    m_bridge->close();
    m_requests->cancel();
    m_jobs->waitForDone();
    m_scheduler->stop();
}

bool Program::start()
{
    const Controls& c = m_window->controls();

    // 1. The skin; the one fatal condition of the program.
    QString error;
    if (!attachSkin(13, &error)) {
        m_shutDown = true; // nothing is saved or sent after a fatal error
        m_send->stop();
        diag::warning("app", "cannot start: " + error.toStdString());
        m_hooks.fatal(error);
        return false;
    }
    // 2. F2, delivered to enterSendLabel's feedback.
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
        m_desktopShortcut->start(QDBusConnection::sessionBus());
    }
    // 3. Today's log, through the view that keeps it on disk.
    m_pollWorld->view.loadTodayLog();
    // 4.-6. Bottom right, always on top, shown and active.
    placeBottomRight(m_window.get());
    setAlwaysOnTop(m_window.get(), true);
    makeWindowVisible(m_window.get());
    // 7. The account page.
    c.tabs->setCurrentIndex(2);
    // 8. The history list.
    c.historyFileList->setDirectory(chatLogDirectory());
    // 9. The remembered send mode and account.
    restoreSettings(*m_ports);

    // The session's end reaches the program like a close of the window.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { m_window->close(); });
        connect(app, &QCoreApplication::aboutToQuit, this, &Program::windowWillBeDestroyed);
    }
    diag::info("app", "started");
    return true;
}

void Program::addCannedReplies(TranslateFunction translate)
{
    // "常用语.txt" beside "setting.ini"; the input line offers its replies and
    // the panes take an inserted reply's approved English as its translation.
    m_cannedReplies = std::make_unique<CannedReplyStore>(cannedRepliesPath());
    const Controls& c = m_window->controls();
    m_cannedTyping = std::make_unique<CannedTypingFlow>(*m_cannedReplies, *c.inputBox, m_window.get());
    m_panes->addLocalTranslation(
        [typing = m_cannedTyping.get()](const GbkText& input) { return typing->localTranslation(input); });
    m_window->setEscapeHandler([typing = m_cannedTyping.get()] { return typing->closeListOnEscape(); });
    m_cannedTab = std::make_unique<CannedTabFlow>(
        *c.cannedRepliesPage, *m_cannedReplies, std::move(translate), *m_jobs, m_requests);
}

void Program::stopWorkers()
{
    // Release a worker waiting for the window first, then its fetches, so
    // the scheduler's short grace period is all shutdown ever waits.
    m_bridge->close();
    m_requests->cancel();
    m_send->stop();
    m_panes.reset();
    m_jobs->waitForDone();
    m_scheduler->stop();
}

void Program::windowWillBeDestroyed()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    stopWorkers();
    saveTodayLog(m_window->controls().chatLogBox->text(), m_clock);
    saveSettings(*m_ports);
    m_window->hide();
    diag::info("app", "stopped");
    emit finished();
}

// ---- Handlers -------------------------------------------------------------

void Program::hideToBackground()
{
    liaison::hideToBackground(m_window.get(), *m_hooks.messages);
}

void Program::toggleVisibility(int, int)
{
    liaison::toggleVisibility(m_window.get());
}

void Program::onInputKeyPressed(int virtualKey)
{
    if (virtualKey == kVirtualKeyEnter)
        sendReply();
}

void Program::sendReply()
{
    m_send->send();
}

void Program::onInputChanged()
{
    if (m_panes)
        m_panes->sourceChanged(Pane::Input);
}

void Program::onCustomerOriginalChanged()
{
    if (m_panes)
        m_panes->sourceChanged(Pane::CustomerOriginal);
}

void Program::onMyTranslationChanged()
{
    if (m_panes)
        m_panes->sourceChanged(Pane::MyTranslation);
}

void Program::onPollTick()
{
    m_scheduler->onPollTick();
}

void Program::onEnableTick()
{
    m_window->controls().pollTimer->setPeriod(3000);
}

void Program::lookUpAccount()
{
    if (m_lookupInFlight || m_shutDown)
        return;
    m_lookupInFlight = true;
    m_window->controls().lookupButton->setText(QStringLiteral("检测中…"));
    m_jobs->start([this, base = m_endpoints.profileBaseUrl, account = m_ports->accountText(), cancel = m_requests] {
        const LookupOutcome outcome = fetchLookup(base, account, cancel);
        QMetaObject::invokeMethod(
            this, [this, outcome] { onLookupFinished(outcome); }, Qt::QueuedConnection);
    });
}

void Program::onLookupFinished(const LookupOutcome& outcome)
{
    m_lookupInFlight = false;
    if (m_shutDown)
        return;
    m_window->controls().lookupButton->setText(m_lookupCaption);
    LookupContext context{*m_ports, *m_hooks.messages, m_pollWorld->relay, m_endpoints.profileBaseUrl, m_requests};
    applyLookup(context, outcome);
}

void Program::openWebLink()
{
    const GbkText text = m_window->controls().webLinkBox->text();
    if (text.empty())
        return;
    const QUrl url = webUrlOf(toQString(text));
    if (url.isValid())
        m_hooks.openUrl(url);
}

void Program::openMakerPage()
{
    const QUrl url = webUrlOf(QString::fromStdString(m_endpoints.makerPageUrl));
    if (url.isValid())
        m_hooks.openUrl(url);
}

void Program::openChatLogFolder()
{
    const GbkText directory = chatLogDirectory();
    createDirectory(directory);
    const std::string native = nativePath(directory);
    m_hooks.openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromStdString(native))));
}

void Program::showHistoryFile()
{
    const Controls& c = m_window->controls();
    c.historyViewBox->setText(readHistoryFile(c.historyFileList->selectedName()));
}

} // namespace liaison
