#pragma once
// Date and time stamps in the fixed Chinese notation (2019年3月7日14时5分9秒),
// read through a replaceable clock so tests can set the moment.

#include "text/gbk_text.h"

namespace liaison {

// A local calendar moment to whole seconds.
struct LocalMoment {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
    friend bool operator==(const LocalMoment&, const LocalMoment&) = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The current local moment; must be safe to call from any thread.
    virtual LocalMoment now() const = 0;
};

// Local time of the machine (localtime_r), fractions dropped.
const Clock& systemClock();

GbkText formatMoment(const LocalMoment& moment);
GbkText nowText(const Clock& clock);
GbkText todayText(const Clock& clock);

} // namespace liaison
