#include "app/platform/font_configuration.h"

#include <fontconfig/fontconfig.h>

namespace liaison {

// Qt's font database on X11 and Wayland is fontconfig's: once its
// configuration is loaded here, Qt's own FcInit() finds it loaded.
void readFontConfiguration()
{
    FcInit();
}

} // namespace liaison
