/*
 * Maps the pane, account and send-form calls onto the controls of a copied Controls set, reading
 * or writing them at once on the UI thread. Engine and language names are stored per pane in
 * m_tags, indexed by the pane's enum value. showTag rebuilds the caption label from both names
 * whenever either one changes. Panes without a caption label keep their stored names but show
 * nothing.
 */
#include "app/adapters/window_ports.h"

#include "app/controls/edit_box.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/controls/qt_text.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"

namespace liaison {

WindowPorts::WindowPorts(const Controls& controls)
    : m_controls(controls)
{
}

EditBox* WindowPorts::paneBox(Pane pane) const
{
    switch (pane) {
    case Pane::CustomerOriginal: return m_controls.customerOriginalBox;
    case Pane::CustomerTranslation: return m_controls.customerTranslationBox;
    case Pane::Input: return m_controls.inputBox;
    case Pane::MyTranslation: return m_controls.myTranslationBox;
    case Pane::BackTranslation: return m_controls.backTranslationBox;
    }
    // Reached only for a value outside the listed panes, which then falls back to the input box.
    return m_controls.inputBox;
}

GbkText WindowPorts::paneText(Pane pane)
{
    return paneBox(pane)->text();
}
void WindowPorts::setPaneText(Pane pane, const GbkText& text)
{
    paneBox(pane)->setText(text);
}
void WindowPorts::setPaneNotice(Pane pane, const GbkText& notice)
{
    paneBox(pane)->setPlaceholder(notice);
}

Label* WindowPorts::paneTag(Pane pane) const
{
    switch (pane) {
    case Pane::CustomerTranslation: return m_controls.customerTranslationEngineLabel;
    case Pane::MyTranslation: return m_controls.myTranslationEngineLabel;
    case Pane::BackTranslation: return m_controls.backTranslationEngineLabel;
    // A null label here makes showTag store the names without showing them.
    default: return nullptr; // the source panes are typed or received, not translated
    }
}

void WindowPorts::setPaneEngine(Pane pane, const GbkText& engine)
{
    // Stored before showing, so a later language change still shows this engine beside it.
    m_tags[static_cast<int>(pane)].engine = engine;
    showTag(pane);
}

void WindowPorts::setPaneLanguage(Pane pane, const GbkText& languageName)
{
    m_tags[static_cast<int>(pane)].language = languageName;
    showTag(pane);
}

void WindowPorts::showTag(Pane pane)
{
    Label* label = paneTag(pane);
    if (!label)
        return;
    const Tag& tag = m_tags[static_cast<int>(pane)];
    QString text;
    // Each non-empty part adds "· name ": engine Google and language 西班牙语 give "· Google · 西班牙语 ",
    // trimmed to "· Google · 西班牙语"; an empty engine gives "· 西班牙语".
    for (const GbkText* part : {&tag.engine, &tag.language})
        if (!part->empty())
            text += QStringLiteral("· ") + toQString(*part) + QLatin1Char(' ');
    // Trimming drops the trailing space, and with both names empty the label is cleared.
    label->setText(text.trimmed());
}

GbkText WindowPorts::accountText()
{
    return m_controls.accountBox->text();
}
void WindowPorts::setAccountText(const GbkText& text)
{
    m_controls.accountBox->setText(text);
}
void WindowPorts::setWebLinkText(const GbkText& text)
{
    m_controls.webLinkBox->setText(text);
}
void WindowPorts::setAccountNoteText(const GbkText& text)
{
    m_controls.accountNoteBox->setText(text);
}
void WindowPorts::setLineStatusText(const GbkText& text)
{
    m_controls.lineStatusBox->setText(text);
}
void WindowPorts::startPollingAfter(int milliseconds)
{
    // The delay becomes the period of pollDelayTimer; what a new period does to a running timer is
    // up to that timer.
    m_controls.pollDelayTimer->setPeriod(milliseconds);
}
void WindowPorts::selectPage(int page)
{
    m_controls.tabs->setCurrentIndex(page);
}

bool WindowPorts::sendOriginalSelected()
{
    return m_controls.sendOriginalRadio->selected();
}
bool WindowPorts::sendTranslationSelected()
{
    return m_controls.sendTranslationRadio->selected();
}
// The same box that paneBox returns for Pane::Input, so this matches paneText(Pane::Input).
GbkText WindowPorts::inputText()
{
    return m_controls.inputBox->text();
}
GbkText WindowPorts::myTranslationText()
{
    return m_controls.myTranslationBox->text();
}
// Goes through setText, so the box's textChanged fires once for this write.
void WindowPorts::setInputText(const GbkText& text)
{
    m_controls.inputBox->setText(text);
}
void WindowPorts::setSendOriginalSelected(bool selected)
{
    m_controls.sendOriginalRadio->setSelected(selected);
}
void WindowPorts::setSendTranslationSelected(bool selected)
{
    m_controls.sendTranslationRadio->setSelected(selected);
}

} // namespace liaison
