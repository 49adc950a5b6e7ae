#pragma once
// "setting.ini": lines ":::" key "---->>" value CR LF, in the program's code page (GB18030).

#include "storage/settings_form.h"

namespace liaison {

GbkText readSetting(const GbkText& file, const GbkText& key);
// Replaces the value of the key's first line in place, or appends a line
// (after a CR LF if the file does not end with one). Atomic write.
void writeSetting(const GbkText& file, const GbkText& key, const GbkText& value);

// Selects exactly one send mode: the one of "翻译" (发送原文) and "翻译2"
// (发送译文) that alone is not "假"; 发送译文 when both or neither are.
void restoreSettings(SettingsForm& form);
void saveSettings(SettingsForm& form);

} // namespace liaison
