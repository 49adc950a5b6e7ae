#include "app/adapters/window_chat_view.h"

#include "app/controls/edit_box.h"
#include "app/controls/qt_text.h"
#include "app/window/main_window.h"
#include "app/window/visibility.h"

namespace liaison {

WindowChatView::WindowChatView(std::shared_ptr<UiBridge> bridge, MainWindow* window, const Clock& clock)
    : m_bridge(std::move(bridge))
    , m_window(window)
    , m_logFile(clock)
{
}

void WindowChatView::loadTodayLog()
{
    EditBox* log = m_window->controls().chatLogBox;
    const GbkText text = m_logFile.load();
    log->setText(text);
    // The box turns lone CR or LF into CR LF and bytes that are no GB18030
    // into U+FFFD: then it no longer holds the file's bytes. Read back only
    // when there is a day to compare.
    if (!text.empty() && log->text() != text)
        m_logFile.forget();
    m_savedRevision = log->revision();
}

void WindowChatView::appendChatLog(const GbkText& entry)
{
    m_bridge->run([&] {
        EditBox* log = m_window->controls().chatLogBox;
        if (log->revision() != m_savedRevision)
            m_logFile.forget();
        m_lastEntryLine = log->lineCount() - 1; // the append starts on the last line
        const GbkText added = log->append(entry);
        m_logFile.saveAdded(added, [log] { return log->text(); });
        m_savedRevision = log->revision();
    });
}

void WindowChatView::setCustomerOriginal(const GbkText& message)
{
    const LanguageDetection line = detectLanguage(message);
    m_bridge->run([&] {
        const Controls& c = m_window->controls();
        if (m_onCustomerLine && m_onCustomerLine(line) && m_lastEntryLine >= 0) {
            // The entry is the prefix's line, then the message's.
            const int lines = static_cast<int>(toParagraphs(message).count(QLatin1Char('\n'))) + 1;
            c.chatLogBox->setLinesRightToLeft(m_lastEntryLine + 1, lines);
        }
        c.customerOriginalBox->setText(message);
    });
}

void WindowChatView::makeWindowVisible()
{
    m_bridge->run([&] { liaison::makeWindowVisible(m_window); });
}

void WindowChatView::showWindowNormal()
{
    m_bridge->run([&] { liaison::showWindowNormal(m_window); });
}

} // namespace liaison
