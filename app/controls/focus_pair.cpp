/*
 * Installs one event filter on two widgets; it swallows unmodified Tab and Shift+Tab presses and
 * moves the focus to the other widget. The filter object is parented to the first widget, so Qt
 * deletes it with that widget, and pairFocus keeps no pointer to it.
 */
#include "app/controls/focus_pair.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace liaison {

namespace {

class FocusPair : public QObject {
public:
    FocusPair(QWidget* first, QWidget* second)
        : QObject(first)
        , m_first(first)
        , m_second(second)
    {
        first->installEventFilter(this);
        second->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift and keypad are masked out so Backtab (Shift+Tab) still matches; Ctrl+Tab or
        // Alt+Tab fall through untouched.
        const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || others != Qt::NoModifier)
            return false;
        QWidget* target = watched == m_first ? m_second : m_first;
        target->setFocus(key->key() == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QWidget* m_first;
    QWidget* m_second;
};

} // namespace

void pairFocus(QWidget* first, QWidget* second)
{
    new FocusPair(first, second);
}

} // namespace liaison
