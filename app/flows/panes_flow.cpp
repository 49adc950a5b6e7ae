#include "app/flows/panes_flow.h"

#include "app/controls/edit_box.h"
#include "app/flows/memory_flow.h"
#include "app/window/controls.h"
#include "translate/translation_panes.h"

namespace liaison {

PanesFlow::PanesFlow(const Controls& controls, TranslationPanes& panes, MemoryFlow& memory)
    : m_panes(&panes)
    , m_memory(memory)
{
    connect(controls.inputBox, &EditBox::textChanged, this, &PanesFlow::onInputChanged);
    connect(controls.customerOriginalBox, &EditBox::textChanged, this, &PanesFlow::onCustomerOriginalChanged);
    connect(controls.myTranslationBox, &EditBox::textChanged, this, &PanesFlow::onEnglishChanged);
}

void PanesFlow::stop()
{
    m_panes = nullptr;
    m_memory.detachPanes();
}

void PanesFlow::onInputChanged()
{
    // The memory is asked afresh (or not at all, when a canned reply
    // answers first): what it showed for the old input goes.
    m_memory.inputChanging();
    if (m_panes)
        m_panes->sourceChanged(Pane::Input);
    m_memory.showForgetButton();
}

void PanesFlow::onEnglishChanged()
{
    if (m_panes)
        m_panes->sourceChanged(Pane::MyTranslation);
    m_memory.showForgetButton();
}

void PanesFlow::onCustomerOriginalChanged()
{
    if (m_panes)
        m_panes->sourceChanged(Pane::CustomerOriginal);
}

} // namespace liaison
