#pragma once
// A timer set by its period alone: the same period again changes nothing
// (a running countdown goes on), another positive period restarts it,
// zero or less stops it. Ticks arrive on the UI thread.

#include <QObject>
#include <QTimer>

namespace liaison {

class PeriodTimer : public QObject {
    Q_OBJECT
public:
    explicit PeriodTimer(QObject* parent);

    int period() const { return m_period; }
    void setPeriod(int milliseconds);
    bool isRunning() const { return m_timer.isActive(); }
    // Milliseconds until the next tick; -1 when stopped.
    int remainingTime() const { return m_timer.remainingTime(); }

signals:
    void tick();

private:
    QTimer m_timer;
    int m_period = 0;
};

} // namespace liaison
