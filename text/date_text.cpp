#include "text/date_text.h"

#include <ctime>
#include <string>

namespace liaison {

namespace {

class SystemClock final : public Clock {
public:
    LocalMoment now() const override
    {
        // time() already drops any fraction of a second.
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        if (!localtime_r(&t, &tm))
            return LocalMoment{};
        return LocalMoment{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};

const SystemClock g_systemClock;
void appendNumber(std::string& out, int value, const char* unit)
{
    out += std::to_string(value);
    out += unit;
}

} // namespace

const Clock& systemClock()
{
    return g_systemClock;
}

GbkText formatMoment(const LocalMoment& m)
{
    // Units in GBK: 年 月 日 时 分 秒.
    std::string out;
    appendNumber(out, m.year, "\xC4\xEA");
    appendNumber(out, m.month, "\xD4\xC2");
    appendNumber(out, m.day, "\xC8\xD5");
    // Trailing zero parts of the time are left out; a zero in front of a
    // non-zero part is written.
    if (m.second != 0) {
        appendNumber(out, m.hour, "\xCA\xB1");
        appendNumber(out, m.minute, "\xB7\xD6");
        appendNumber(out, m.second, "\xC3\xEB");
    } else if (m.minute != 0) {
        appendNumber(out, m.hour, "\xCA\xB1");
        appendNumber(out, m.minute, "\xB7\xD6");
    } else if (m.hour != 0) {
        appendNumber(out, m.hour, "\xCA\xB1");
    }
    return GbkText(std::move(out));
}

GbkText nowText(const Clock& clock)
{
    return formatMoment(clock.now());
}

GbkText todayText(const Clock& clock)
{
    LocalMoment m = clock.now();
    m.hour = 0;
    m.minute = 0;
    m.second = 0;
    return formatMoment(m);
}

} // namespace liaison
