#pragma once
// The three source panes into the translation chains: each change of the
// customer's message, the input or the English reaches the panes, and the
// memory's forget button follows what the English pane then shows. UI
// thread.

#include <QObject>

namespace liaison {

struct Controls;
class MemoryFlow;
class TranslationPanes;

class PanesFlow : public QObject {
    Q_OBJECT
public:
    // Connects the three source boxes of `controls`; the panes, the memory
    // flow and the controls outlive the flow (the panes until stop()).
    PanesFlow(const Controls& controls, TranslationPanes& panes, MemoryFlow& memory);

    // Shutdown: the panes are about to go; changes reach nothing from now on.
    void stop();

private:
    void onInputChanged();
    void onEnglishChanged();
    void onCustomerOriginalChanged();

    TranslationPanes* m_panes;
    MemoryFlow& m_memory;
};

} // namespace liaison
