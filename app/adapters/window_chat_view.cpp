#include "app/adapters/window_chat_view.h"

#include "app/controls/edit_box.h"
#include "app/window/main_window.h"
#include "app/window/visibility.h"
#include "storage/chat_log.h"

namespace liaison {

WindowChatView::WindowChatView(std::shared_ptr<UiBridge> bridge, MainWindow* window, const Clock& clock)
    : m_bridge(std::move(bridge))
    , m_window(window)
    , m_clock(clock)
{
}

void WindowChatView::appendChatLog(const GbkText& entry)
{
    m_bridge->run([&] {
        EditBox* log = m_window->controls().chatLogBox;
        log->append(entry);
        saveTodayLog(log->text(), m_clock);
    });
}

void WindowChatView::setCustomerOriginal(const GbkText& message)
{
    m_bridge->run([&] { m_window->controls().customerOriginalBox->setText(message); });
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
