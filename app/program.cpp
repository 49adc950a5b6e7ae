#include "app/program.h"

#include "app/controls/edit_box.h"
#include "app/event_wiring.h"
#include "app/controls/file_list_box.h"
#include "app/window/main_window.h"
#include "app/adapters/message_box.h"
#include "app/controls/period_timer.h"
#include "app/platform/hotkey.h"
#include "app/platform/termination.h"
#include "app/controls/qt_text.h"
#include "app/skin/skin_loader.h"
#include "app/media/sound_player_qt.h"
#include "app/controls/tab_control.h"
#include "app/adapters/ui_bridge.h"
#include "app/controls/virtual_key.h"
#include "app/window/visibility.h"
#include "app/adapters/bridged_sound_player.h"
#include "app/adapters/window_chat_view.h"
#include "app/adapters/window_ports.h"
#include "net/http_get.h"
#include "relay/account_lookup.h"
#include "relay/poll_scheduler.h"
#include "relay/relay_poll.h"
#include "relay/reply_sender.h"
#include "storage/chat_log.h"
#include "storage/settings.h"
#include "text/file_ops.h"
#include "translate/translation_client.h"
#include "translate/translation_panes.h"

#include <QDir>
#include <QGuiApplication>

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
    , m_endpoints(readEndpoints())
{
    setTranslationHost(m_endpoints.translationHost);
    if (!m_hooks.messages) {
        m_ownMessages = std::make_unique<DialogMessageSink>();
        m_hooks.messages = m_ownMessages.get();
    }
    if (!m_hooks.openUrl)
        m_hooks.openUrl = desktopUrlOpener();
    if (!m_hooks.fatal)
        m_hooks.fatal = showFatalError;
    if (!m_hooks.sounds) {
        m_ownSounds = std::make_unique<QtSoundPlayer>();
        m_hooks.sounds = m_ownSounds.get();
    }

    m_window = std::make_unique<MainWindow>();
    m_ports = std::make_unique<WindowPorts>(m_window->controls());
    m_bridgeTarget = std::make_unique<QObject>();
    m_bridge = UiBridge::create(m_bridgeTarget.get());
    m_pollWorld = std::make_shared<PollWorld>(m_bridge, m_window.get(), m_hooks.sounds, m_clock);
    m_scheduler = std::make_unique<PollScheduler>([world = m_pollWorld] {
        PollContext context{world->relay, world->channels, world->view, world->sounds, world->clock};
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
    // the bridge closed; nothing here waits for it.
    m_bridge->close();
    m_scheduler->stop();
}

bool Program::start()
{
    const Controls& c = m_window->controls();

    // 1. The skin; the one fatal condition of the program.
    QString error;
    if (!attachSkin(13, &error)) {
        m_shutDown = true; // nothing is saved after a fatal error
        m_hooks.fatal(error);
        return false;
    }
    // 2. F2, delivered to enterSendLabel's feedback.
    if (m_hooks.hotKey) {
        m_hotKey = createGlobalHotKey();
        m_hotKeyId = registerToggleHotKey(*m_hotKey, c.enterSendLabel, 0, kVirtualKeyF2);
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
    return true;
}

void Program::stopWorkers()
{
    // Release a worker waiting for the window first, then its fetches, so
    // the scheduler's short grace period is all shutdown ever waits.
    m_bridge->close();
    cancelAllFetches();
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
    liaison::sendReply(*m_ports, m_pollWorld->relay);
}

void Program::onInputChanged() { liaison::onInputChanged(*m_ports); }
void Program::onCustomerOriginalChanged() { liaison::onCustomerOriginalChanged(*m_ports); }
void Program::onMyTranslationChanged() { liaison::onMyTranslationChanged(*m_ports); }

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
    LookupContext context{*m_ports, *m_hooks.messages, m_pollWorld->relay, m_endpoints.profileBaseUrl};
    liaison::lookUpAccount(context);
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
