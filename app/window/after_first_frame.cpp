#include "app/window/after_first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace liaison {

AfterFirstFrame::AfterFirstFrame(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_window->installEventFilter(this);
}

void AfterFirstFrame::add(std::function<void()> step)
{
    m_steps.push_back(std::move(step));
    if (m_painted)
        runSoon();
}

void AfterFirstFrame::runNow()
{
    // A step may add another; it runs in this call too.
    while (!m_steps.empty()) {
        std::vector<std::function<void()>> steps;
        steps.swap(m_steps);
        for (std::function<void()>& step : steps)
            step();
    }
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        m_window->removeEventFilter(this);
        // After the paint has reached the screen, not inside it.
        runSoon();
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstFrame::runSoon()
{
    if (m_posted)
        return;
    m_posted = true;
    QTimer::singleShot(0, this, [this] {
        m_posted = false;
        runNow();
    });
}

} // namespace liaison
