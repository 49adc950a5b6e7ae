#pragma once
// The pane handlers: each reads its source pane whole, translates it, and
// replaces the whole target pane. UI thread, synchronous.

#include "translate/pane_port.h"
#include "translate/translation_client.h"

namespace liaison {

void onCustomerOriginalChanged(PaneAccess& panes, const TranslationService& service);
void onInputChanged(PaneAccess& panes, const TranslationService& service);
void onMyTranslationChanged(PaneAccess& panes, const TranslationService& service);

} // namespace liaison
