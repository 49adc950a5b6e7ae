#pragma once
// Every control of the main window by its role name. The window owns them
// for the whole run; nothing here is created or destroyed in between.

class QFrame;
class QPushButton;

namespace liaison {

class CannedRepliesPage;
class CustomerLanguageBox;
class DesktopNoticeRow;
class EditBox;
class EngineSettingsGroup;
class FileListBox;
class Label;
class MemoryList;
class PeriodTimer;
class RadioButton;
class TabControl;

// The pages of `tabs`, in order.
inline constexpr int kChatPage = 0;
inline constexpr int kHistoryPage = 1;
inline constexpr int kAccountPage = 2;
inline constexpr int kCannedPage = 3;

struct Controls {
    Label* backgroundPicture = nullptr;
    Label* hideButton = nullptr;
    TabControl* tabs = nullptr;

    // Page 0 "在线客服"
    EditBox* chatLogBox = nullptr;
    QFrame* translationPanel = nullptr;
    EditBox* inputBox = nullptr;
    QPushButton* sendButton = nullptr;
    PeriodTimer* pollTimer = nullptr;
    PeriodTimer* pollDelayTimer = nullptr; // "enableTimer": the wait between a lookup and the poll timer's start
    Label* customerOriginalLabel = nullptr;
    EditBox* customerOriginalBox = nullptr;
    CustomerLanguageBox* customerLanguageBox = nullptr; // 客户语言: 自动 or a fixed language
    Label* customerTranslationLabel = nullptr;
    EditBox* customerTranslationBox = nullptr;
    Label* customerTranslationEngineLabel = nullptr; // "· Google": who translated

    Label* myTranslationLabel = nullptr;
    EditBox* myTranslationBox = nullptr;
    Label* myTranslationEngineLabel = nullptr;
    QPushButton* forgetMemoryButton = nullptr; // beside the "· 记忆" tag
    Label* backTranslationLabel = nullptr;
    EditBox* backTranslationBox = nullptr;
    Label* backTranslationEngineLabel = nullptr;
    Label* enterSendLabel = nullptr;
    RadioButton* sendOriginalRadio = nullptr;
    RadioButton* sendTranslationRadio = nullptr;

    // Page 1 "历史记录"
    EditBox* historyViewBox = nullptr;
    FileListBox* historyFileList = nullptr;
    QPushButton* openFolderButton = nullptr;

    // Page 2 "我的账户"
    Label* accountLabel = nullptr;
    EditBox* accountBox = nullptr;
    QPushButton* lookupButton = nullptr;
    Label* webLinkLabel = nullptr;
    EditBox* webLinkBox = nullptr;
    QPushButton* openWebButton = nullptr;
    Label* ieWarningLabel = nullptr;
    Label* accountNoteLabel = nullptr;
    EditBox* accountNoteBox = nullptr;
    Label* lineStatusLabel = nullptr;
    EditBox* lineStatusBox = nullptr;
    EngineSettingsGroup* engineSettingsGroup = nullptr; // "翻译服务"
    DesktopNoticeRow* desktopNoticeRow = nullptr;       // what the desktop decides (Wayland)
    Label* supportLink = nullptr;

    // Page 3 "常用语": the canned replies above, the translation memory below
    CannedRepliesPage* cannedRepliesPage = nullptr;
    MemoryList* memoryList = nullptr;
};

} // namespace liaison
