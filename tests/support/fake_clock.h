#pragma once
// A Clock that tells the moment a test sets; day rollover without waiting.

#include "text/date_text.h"

#include <chrono>
#include <mutex>

namespace liaison::test {

class FakeClock final : public Clock {
public:
    // 7 March 2019, 14:05:09 unless told otherwise.
    explicit FakeClock(LocalMoment start = LocalMoment{2019, 3, 7, 14, 5, 9});

    LocalMoment now() const override;
    void set(const LocalMoment& moment);
    // Moves on by calendar arithmetic (no time zone, no daylight saving).
    void advance(std::chrono::seconds by);

private:
    mutable std::mutex m_mutex;
    LocalMoment m_now;
};

} // namespace liaison::test
