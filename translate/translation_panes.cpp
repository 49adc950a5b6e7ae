#include "translate/translation_panes.h"

#include "translate/translation_client.h"

namespace liaison {
namespace {

// Whole source in, whole target out. No emptiness test and no comparison:
// every change is translated, so a cleared source clears its target too.
void followPane(PaneAccess& panes, const TranslationService& service, Pane source, Pane target, TranslationDirection direction)
{
    const GbkText text = panes.paneText(source);
    panes.setPaneText(target, translateText(service, text, direction));
}

} // namespace

void onCustomerOriginalChanged(PaneAccess& panes, const TranslationService& service)
{
    followPane(panes, service, Pane::CustomerOriginal, Pane::CustomerTranslation, TranslationDirection::EnglishToChinese);
}

void onInputChanged(PaneAccess& panes, const TranslationService& service)
{
    // Writing the English pane runs its own handler inside the write, so the
    // back-translation is done when this returns.
    followPane(panes, service, Pane::Input, Pane::MyTranslation, TranslationDirection::ChineseToEnglish);
}

void onMyTranslationChanged(PaneAccess& panes, const TranslationService& service)
{
    followPane(panes, service, Pane::MyTranslation, Pane::BackTranslation, TranslationDirection::EnglishToChinese);
}

} // namespace liaison
