#pragma once
// The controls whose state the settings file keeps (UI thread). The two
// send-mode radios are one choice: selecting one clears the other.

#include "text/gbk_text.h"

namespace liaison {

class SettingsForm {
public:
    virtual ~SettingsForm() = default;
    virtual bool sendOriginalSelected() = 0;
    virtual bool sendTranslationSelected() = 0;
    virtual void setSendOriginalSelected(bool selected) = 0;
    virtual void setSendTranslationSelected(bool selected) = 0;
    virtual GbkText accountText() = 0;
    virtual void setAccountText(const GbkText& text) = 0;
};

} // namespace liaison
