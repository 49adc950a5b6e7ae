#pragma once
// relayBaseUrl: written by the UI thread, read by poll workers, always whole.

#include "text/gbk_text.h"

#include <mutex>

namespace liaison {

class RelayAddress {
public:
    GbkText get() const
    {
        std::lock_guard lock(m_mutex);
        return m_url;
    }
    void set(GbkText url)
    {
        std::lock_guard lock(m_mutex);
        m_url = std::move(url);
    }

private:
    mutable std::mutex m_mutex;
    GbkText m_url;
};

} // namespace liaison
