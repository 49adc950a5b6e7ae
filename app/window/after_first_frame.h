#pragma once
// Work that waits until the window has drawn its first frame: what is not
// on the first screen (the text boxes of the pages not shown at start, the
// 常用语 page, the desktop's portal) is built or asked for then, so the
// window appears sooner. UI thread only.

#include <QObject>
#include <functional>
#include <vector>

class QWidget;

namespace liaison {

class AfterFirstFrame : public QObject {
    Q_OBJECT
public:
    // Watches `window`'s paints; a child of it.
    explicit AfterFirstFrame(QWidget* window);

    // Runs `step` once: in the event loop after the window's first paint,
    // or at runNow(), whichever comes first. Steps run in the order added.
    void add(std::function<void()> step);
    // Runs every step not run yet, now.
    void runNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runSoon();

    QWidget* m_window;
    std::vector<std::function<void()>> m_steps;
    bool m_painted = false;
    bool m_posted = false;
};

} // namespace liaison
