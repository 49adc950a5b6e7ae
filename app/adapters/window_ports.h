#pragma once
// The window as the logic's small interfaces see it: the translation panes,
// the account page, the send controls and the remembered settings. UI
// thread only.

#include "app/window/controls.h"
#include "relay/relay_ports.h"
#include "storage/settings_form.h"
#include "translate/pane_port.h"

namespace liaison {

class WindowPorts final : public PaneAccess, public AccountPage, public ReplyForm, public SettingsForm {
public:
    explicit WindowPorts(const Controls& controls);

    // PaneAccess: a write fires the pane's textChanged inside it.
    GbkText paneText(Pane pane) override;
    void setPaneText(Pane pane, const GbkText& text) override;
    void setPaneNotice(Pane pane, const GbkText& notice) override;
    void setPaneEngine(Pane pane, const GbkText& engine) override;
    // The customer's language beside a translated pane's caption, after its
    // engine ("· Google · 西班牙语"); empty for English, which shows nothing.
    void setPaneLanguage(Pane pane, const GbkText& languageName);

    // AccountPage
    GbkText accountText() override;
    void setAccountText(const GbkText& text) override;
    void setWebLinkText(const GbkText& text) override;
    void setAccountNoteText(const GbkText& text) override;
    void setLineStatusText(const GbkText& text) override;
    void startPollingAfter(int milliseconds) override;
    void selectPage(int page) override;

    // ReplyForm and SettingsForm
    bool sendOriginalSelected() override;
    bool sendTranslationSelected() override;
    GbkText inputText() override;
    GbkText myTranslationText() override;
    void setInputText(const GbkText& text) override;
    void setSendOriginalSelected(bool selected) override;
    void setSendTranslationSelected(bool selected) override;

private:
    EditBox* paneBox(Pane pane) const;
    Label* paneTag(Pane pane) const;
    void showTag(Pane pane);

    struct Tag {
        GbkText engine;
        GbkText language;
    };
    Tag m_tags[5];

    Controls m_controls;
};

} // namespace liaison
