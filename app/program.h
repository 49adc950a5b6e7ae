#pragma once
// The running program: builds the window and the flows that run it, starts
// them (start) and stops them (shutDown). The flows (app/flows/) connect
// their own controls and hold the features' state; wireEvents connects what
// is nobody's flow.

#include "app/adapters/url_opener.h"
#include "app/job_pools.h"
#include "app/platform/desktop_session.h"
#include "app/platform/background_step.h"
#include "net/cancel_token.h"
#include "relay/account_lookup.h"
#include "relay/relay_ports.h"
#include "storage/endpoints.h"
#include "text/date_text.h"
#include "translate/engine_settings.h"
#include "translate/span_guard.h"
#include "translate/translation_panes.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace liaison {

class CannedReplyStore;
class CannedTabFlow;
class CannedTypingFlow;
class CustomerLanguageFlow;
class DesktopShortcutFlow;
class EngineSettingsFlow;
class GlossaryFlow;
class GlobalHotKey;
class LookupFlow;
class MainWindow;
class MemoryFlow;
class PanesFlow;
class PollScheduler;
class QtSoundPlayer;
class SendFlow;
class TrayFlow;
class UiBridge;
class WindowPorts;
struct PollWorld;

// What tests replace; every empty member takes the real desktop's part.
struct ProgramHooks {
    const Clock* clock = nullptr;              // the system clock
    MessageSink* messages = nullptr;           // the modal "信息：" box
    UrlOpener openUrl;                         // QDesktopServices
    std::function<void(const QString&)> fatal; // an error box
    SoundPlayer* sounds = nullptr;             // the MP3 player
    bool hotKey = true;                        // false: F2 is not grabbed
    std::optional<DesktopSession> session;     // the environment's
    // The folder of what the program ships: the sounds and the default
    // "endpoints.ini". Start-up gives the program's own folder; empty means
    // the current directory (the working folder) holds them too.
    std::string shippedFolder;
};

class Program : public QObject {
    Q_OBJECT
public:
    // Reads "endpoints.ini": the user's own in the current directory (the
    // working folder) over the one in the shipped folder.
    explicit Program(ProgramHooks hooks = {});
    ~Program() override;

    // Once, after construction: attaches the skin, takes F2 (or asks the
    // desktop for it), puts the window bottom right, above the others, on
    // the account page, shows it, and brings in today's log, the history
    // list and the remembered settings; the canned replies and the
    // glossary follow the first frame, the memory file a moment later.
    // False on the one fatal condition (the skin engine cannot be loaded):
    // the error is reported, the window never shown, and nothing will be
    // sent, looked up or saved.
    bool start();

    MainWindow& window() { return *m_window; }
    const Endpoints& endpoints() const { return m_endpoints; }
    // The hot key's identifier; 0 when F2 could not be grabbed.
    int hotKeyId() const { return m_hotKeyId; }

    // The shutdown: stops the workers, writes the memory, today's log and
    // the settings, hides the window, then emits finished. Never waits for
    // ever: a job stuck in the file system is left behind. Runs once,
    // whichever asks first: the window closing (Esc, SIGTERM, the session's
    // end) or the application quitting.
    void shutDown();

    // Sends and lookups run here (tests add to it).
    QThreadPool& jobs() { return m_pools.fetches(); }

signals:
    // The shutdown has run; the event loop may end.
    void finished();

private:
    void addCannedReplies(TranslateFunction translate);
    void stopWorkers();

    ProgramHooks m_hooks;
    const Clock& m_clock;
    Endpoints m_endpoints;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WindowPorts> m_ports;
    std::unique_ptr<MessageSink> m_ownMessages;
    std::unique_ptr<QtSoundPlayer> m_ownSounds;
    // Opens the phone-number module after the first frame, so that the
    // first reply translated does not wait for it; joined at the end.
    BackgroundStep m_phoneBackgroundStep;
    std::unique_ptr<QObject> m_bridgeTarget;
    std::shared_ptr<UiBridge> m_bridge;
    // Where the relay is, as the last lookup set it: read by the polls and
    // the sends. Shared with a poll that may outlive the program.
    std::shared_ptr<RelayAddress> m_relay = std::make_shared<RelayAddress>();
    std::shared_ptr<PollWorld> m_pollWorld;
    std::unique_ptr<PollScheduler> m_scheduler;
    // Every request the program starts holds this; shutdown switches it.
    std::shared_ptr<CancelToken> m_requests = CancelToken::create();
    std::unique_ptr<TranslationPanes> m_panes;
    // One pool per kind of job; the flows below take theirs and go first.
    JobPools m_pools;
    // The operator's corrected translations; read and written on the memory pool.
    std::unique_ptr<MemoryFlow> m_memory;
    std::unique_ptr<PanesFlow> m_panesFlow;
    // Each relay account's customer language; "客户语言.ini" on the memory pool.
    std::unique_ptr<CustomerLanguageFlow> m_customerLanguage;
    std::unique_ptr<SendFlow> m_send;
    std::unique_ptr<LookupFlow> m_lookup;
    std::unique_ptr<EngineSettingsFlow> m_engineSettings;
    std::unique_ptr<CannedReplyStore> m_cannedReplies;
    std::unique_ptr<CannedTypingFlow> m_cannedTyping;
    std::unique_ptr<CannedTabFlow> m_cannedTab;
    // What every engine chain keeps from the engines: the privacy setting
    // and the glossary's terms.
    std::shared_ptr<SpanPolicy> m_spans = std::make_shared<SpanPolicy>();
    std::unique_ptr<GlossaryFlow> m_glossary;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    std::unique_ptr<DesktopShortcutFlow> m_desktopShortcut;
    std::unique_ptr<TrayFlow> m_tray;
    int m_hotKeyId = 0;
    bool m_shutDown = false;
};

} // namespace liaison
