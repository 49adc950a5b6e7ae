#pragma once
// An English for the operator's input known without asking an engine: a
// reply the operator approved earlier. The panes consult such sources on
// the UI thread at every change of the input, before the engines; they
// must answer at once.

#include "text/gbk_text.h"

#include <functional>
#include <optional>

namespace liaison {

struct LocalTranslation {
    GbkText english;
    GbkText tag; // beside the English pane's caption, as an engine's name is
};

// Nothing when the source does not know the input as it is.
using LocalTranslationLookup = std::function<std::optional<LocalTranslation>(const GbkText& input)>;

} // namespace liaison
