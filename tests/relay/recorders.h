/*
 * Record the window calls the relay logic makes, each as a short text such as "log:" or "sound:"
 * followed by GBK bytes. The view and the sounds write to one EventLog given at construction,
 * which must outlive them, so the order across both can be checked. EventLog guards its list with
 * a mutex, so a poll on another thread may add events while the test reads them. The message sink
 * and the account page keep their own lists, and FakeReplyForm simply returns the fields the test
 * sets.
 */
#pragma once
// Stand-ins for the window: each records what the relay logic asked of it,
// in one event list so that the order across ports can be checked.

#include "relay/relay_ports.h"

#include <mutex>
#include <string>
#include <vector>

namespace liaison::test {

class EventLog {
public:
    void add(std::string event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Returns a copy, so the caller reads it without holding the lock.
    std::vector<std::string> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Texts are recorded as their GBK bytes.
class RecordingView final : public ChatView {
public:
    explicit RecordingView(EventLog& log)
        : m_log(log)
    {
    }
    void appendChatLog(const GbkText& entry) override { m_log.add("log:" + entry.bytes()); }
    void setCustomerOriginal(const GbkText& message) override { m_log.add("pane:" + message.bytes()); }
    void makeWindowVisible() override { m_log.add("visible"); }
    void showWindowNormal() override { m_log.add("normal"); }

private:
    EventLog& m_log;
};

class RecordingSounds final : public SoundPlayer {
public:
    explicit RecordingSounds(EventLog& log)
        : m_log(log)
    {
    }
    void play(const GbkText& file) override { m_log.add("sound:" + file.bytes()); }

private:
    EventLog& m_log;
};

class RecordingMessages final : public MessageSink {
public:
    void showMessage(const GbkText& text) override { shown.push_back(text.bytes()); }
    std::vector<std::string> shown;
};

class RecordingAccountPage final : public AccountPage {
public:
    // Gives what the test set or what the code last set, so a lookup reads back its own changes.
    GbkText accountText() override { return account; }
    void setAccountText(const GbkText& text) override
    {
        account = text;
        events.push_back("account:" + text.bytes());
    }
    void setWebLinkText(const GbkText& text) override { events.push_back("link:" + text.bytes()); }
    void setAccountNoteText(const GbkText& text) override { events.push_back("note:" + text.bytes()); }
    void setLineStatusText(const GbkText& text) override { events.push_back("status:" + text.bytes()); }
    void startPollingAfter(int milliseconds) override { events.push_back("timer:" + std::to_string(milliseconds)); }
    void selectPage(int page) override { events.push_back("page:" + std::to_string(page)); }

    // Starts as "test" until a test or the code sets another account.
    GbkText account{"test"};
    std::vector<std::string> events;
};

class FakeReplyForm final : public ReplyForm {
public:
    bool sendOriginalSelected() override { return original; }
    bool sendTranslationSelected() override { return translation; }
    GbkText inputText() override { return input; }
    GbkText myTranslationText() override { return myTranslation; }
    void setInputText(const GbkText& text) override { input = text; }

    // By default only the original is selected for sending.
    bool original = true;
    bool translation = false;
    GbkText input;
    GbkText myTranslation;
};

} // namespace liaison::test
