#pragma once
// The one window of the program: 959 x 605, no frame, empty title, a
// taskbar button, closes on Esc. Its controls are described in
// window_layout.cpp. What happens on their events is connected by the flows
// (app/flows/), each to its own controls, and by app/event_wiring.cpp for
// what is nobody's flow.

#include "app/window/controls.h"

#include <QWidget>
#include <functional>

namespace liaison {

class AfterFirstFrame;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();

    const Controls& controls() const { return m_controls; }
    // Asked first when Esc is pressed: true when it used the key (closed a
    // list), and the window stays.
    void setEscapeHandler(std::function<bool()> handler) { m_escape = std::move(handler); }

    // Runs `step` once the window has drawn its first frame (in the event
    // loop after it): for what the first screen does not show.
    void afterFirstFrame(std::function<void()> step);

signals:
    // The window accepted a close and is about to go away; once per window.
    void willBeDestroyed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Controls m_controls;
    AfterFirstFrame* m_afterFirstFrame = nullptr;
    bool m_closed = false;
    std::function<bool()> m_escape;
};

} // namespace liaison
