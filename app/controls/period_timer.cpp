/*
 * Forwards a precise QTimer's timeouts as tick; setPeriod clamps negatives to zero and returns
 * early on an unchanged period, so a running countdown keeps going.
 */
#include "app/controls/period_timer.h"

namespace liaison {

PeriodTimer::PeriodTimer(QObject* parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PeriodTimer::tick);
}

void PeriodTimer::setPeriod(int milliseconds)
{
    const int period = milliseconds > 0 ? milliseconds : 0;
    if (period == m_period)
        return;
    m_period = period;
    if (period == 0)
        m_timer.stop();
    else
        m_timer.start(period);
}

} // namespace liaison
