#pragma once
// The chat page as a poll worker sees it: every call is
// carried to the UI thread through the bridge and waits there, so the
// worker never touches a widget.

#include "app/adapters/ui_bridge.h"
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

} // namespace liaison
