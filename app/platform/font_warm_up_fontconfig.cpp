#include "app/platform/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace liaison {

// Qt's font database on X11 and Wayland is fontconfig's: once its
// configuration is loaded here, Qt's own FcInit() finds it loaded.
FontWarmUp::FontWarmUp()
    : m_thread([] { FcInit(); })
{
}

void FontWarmUp::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace liaison
