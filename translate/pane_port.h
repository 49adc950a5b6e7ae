#pragma once
// The four translation panes and the input line, as the translation chains
// see them (UI thread). Writing a pane fires its text-changed handling
// inside the write, synchronously, exactly once.

#include "text/gbk_text.h"

namespace liaison {

enum class Pane { CustomerOriginal, CustomerTranslation, Input, MyTranslation, BackTranslation };

class PaneAccess {
public:
    virtual ~PaneAccess() = default;
    virtual GbkText paneText(Pane pane) = 0;
    virtual void setPaneText(Pane pane, const GbkText& text) = 0;
    // A word about a target pane shown with it but never part of its text
    // (what is sent stays what is in the pane); empty takes it away.
    virtual void setPaneNotice(Pane pane, const GbkText& notice) = 0;
    // The engine that produced a target pane's text, shown beside its
    // caption ("Google"); empty when no engine did.
    virtual void setPaneEngine(Pane pane, const GbkText& engine) = 0;
};

} // namespace liaison
