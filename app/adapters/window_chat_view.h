#pragma once
// The chat page as a poll worker sees it: every call is
// carried to the UI thread through the bridge and waits there, so the
// worker never touches a widget.

#include "app/adapters/ui_bridge.h"
#include "relay/relay_ports.h"
#include "storage/chat_log_file.h"
#include "text/date_text.h"
#include "translate/language_detection.h"

#include <functional>
#include <memory>

namespace liaison {

class MainWindow;

class WindowChatView : public ChatView {
public:
    WindowChatView(std::shared_ptr<UiBridge> bridge, MainWindow* window, const Clock& clock);

    // UI thread: today's file into chatLogBox, as the start of the log
    // that appendChatLog keeps on disk.
    void loadTodayLog();

    // Also puts the entry in today's file, flushed, before returning, so a
    // process that is killed keeps every entry it showed. It is appended
    // while the file still holds exactly the box's text before it;
    // otherwise (the operator typed into the box, the file was touched,
    // the day changed, a write failed) the whole box is written.
    void appendChatLog(const GbkText& entry) override;
    // The message's language is detected here, on the poll worker, and
    // handed to the customer-line handler on the UI thread before the pane
    // is written; when the handler says right-to-left, the message's lines
    // of the entry appended last are shown so in the log.
    void setCustomerOriginal(const GbkText& message) override;
    void makeWindowVisible() override;
    void showWindowNormal() override;

    // UI thread; true when the line is to be shown right-to-left. Set
    // before the first poll.
    using CustomerLineHandler = std::function<bool(const LanguageDetection& line)>;
    void setCustomerLineHandler(CustomerLineHandler handler) { m_onCustomerLine = std::move(handler); }

private:
    std::shared_ptr<UiBridge> m_bridge;
    CustomerLineHandler m_onCustomerLine;
    int m_lastEntryLine = -1;    // UI thread: the log line the last appended entry starts on
    MainWindow* m_window;        // only touched on the UI thread, while the bridge is open
    ChatLogFile m_logFile;       // UI thread only
    quint64 m_savedRevision = 0; // chatLogBox's revision when m_logFile last held it
};

} // namespace liaison
