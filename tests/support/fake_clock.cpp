/*
 * Keeps a settable calendar moment behind a mutex, so a test thread and the code under test can
 * read and change it at once; advance() does the day and month arithmetic through time_t.
 */
#include "support/fake_clock.h"

#include <ctime>

namespace liaison::test {

FakeClock::FakeClock(LocalMoment start)
    : m_now(start)
{
}

LocalMoment FakeClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void FakeClock::set(const LocalMoment& moment)
{
    std::lock_guard lock(m_mutex);
    m_now = moment;
}

void FakeClock::advance(std::chrono::seconds by)
{
    std::lock_guard lock(m_mutex);
    std::tm tm{};
    tm.tm_year = m_now.year - 1900;
    tm.tm_mon = m_now.month - 1;
    tm.tm_mday = m_now.day;
    tm.tm_hour = m_now.hour;
    tm.tm_min = m_now.minute;
    tm.tm_sec = m_now.second;
    // timegm and gmtime_r treat the fields as UTC, so no zone or daylight saving shifts the
    // result: 23:59:50 on 7 March plus 20 s gives 00:00:10 on 8 March.
    const std::time_t t = ::timegm(&tm) + static_cast<std::time_t>(by.count());
    std::tm out{};
    ::gmtime_r(&t, &out);
    m_now = LocalMoment{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec};
}

} // namespace liaison::test
