#pragma once
// The chat page and the speaker as a poll worker sees them: every call is
// carried to the UI thread through the bridge and waits there, so the
// worker never touches a widget.

#include "app/ui_bridge.h"
#include "relay/relay_ports.h"
#include "text/date_text.h"

#include <memory>

namespace liaison {

class MainWindow;

class WindowChatView : public ChatView {
public:
    WindowChatView(std::shared_ptr<UiBridge> bridge, MainWindow* window, const Clock& clock);

    // Also writes the whole log to today's file at once, so a process that
    // is killed keeps every entry it showed.

    void appendChatLog(const GbkText& entry) override;
    void setCustomerOriginal(const GbkText& message) override;
    void makeWindowVisible() override;
    void showWindowNormal() override;

private:
    std::shared_ptr<UiBridge> m_bridge;
    MainWindow* m_window; // only touched on the UI thread, while the bridge is open
    const Clock& m_clock;
};

class BridgedSoundPlayer : public SoundPlayer {
public:
    // The player belongs to the UI thread; it is only reached through the
    // bridge, so it is never used once the bridge is closed.
    BridgedSoundPlayer(std::shared_ptr<UiBridge> bridge, SoundPlayer* player);
    void play(const GbkText& file) override;

private:
    std::shared_ptr<UiBridge> m_bridge;
    SoundPlayer* m_player;
};

} // namespace liaison
