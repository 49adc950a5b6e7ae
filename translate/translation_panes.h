#pragma once
// The pane handlers: each reads its source pane whole, translates it, and
// replaces the whole target pane. UI thread, synchronous.

#include "translate/pane_port.h"

namespace liaison {

void onCustomerOriginalChanged(PaneAccess& panes);
void onInputChanged(PaneAccess& panes);
void onMyTranslationChanged(PaneAccess& panes);

} // namespace liaison
