#pragma once
// The window's table of controls: each control's role, kind, parent, place,
// size, caption and look. No Qt: the window is built from it
// (window_layout.cpp), and tests that drive the running program from outside
// find where to click in it.

#include <string_view>

namespace liaison::layout {

enum class Kind {
    Picture,
    Tabs,
    Edit,
    Frame,
    Button,
    Label,
    Radio,
    FileList,
    EngineGroup,
    NoticeRow,
    CannedPage,
    MemoryList,
    LanguageBox
};

enum Look : unsigned {
    Plain = 0,
    MultiLine = 1u << 0,
    VerticalScroll = 1u << 1,
    ReadOnly = 1u << 2,
    ThinBorder = 1u << 3,
    LogText = 1u << 4,   // grey text on white, 16 pixels high
    RedNotice = 1u << 5, // red, 12 pixels high, underlined
    HandCursor = 1u << 6,
    EngineTag = 1u << 7, // grey, 11 pixels high, right-aligned
    EnterKey = 1u << 8,  // Enter is a command, never a line break
    Small = 1u << 9,     // 11 pixels high
};

inline constexpr unsigned kLogBox = MultiLine | VerticalScroll | ThinBorder | LogText;
inline constexpr unsigned kPane = MultiLine | ThinBorder | ReadOnly;
// The English pane takes corrections; Enter there sends, as in the input.
inline constexpr unsigned kEditablePane = MultiLine | ThinBorder | EnterKey;

struct ControlRow {
    const char* role;
    Kind kind;
    const char* parent; // role of the parent; "" for the window itself
    int page;           // page of "tabs" for its direct children
    int x, y, width, height;
    const char* caption; // UTF-8
    unsigned look;
};

// Places are relative to the parent; for the tab control's children they
// count from the tab control's own corner, strip included.
inline constexpr ControlRow kControls[] = {
    {"backgroundPicture", Kind::Picture, "", -1, 0, 0, 960, 608, "", Plain},
    {"hideButton", Kind::Picture, "backgroundPicture", -1, 852, 0, 104, 40, "", HandCursor},
    {"tabs", Kind::Tabs, "backgroundPicture", -1, 13, 44, 931, 555, "", Plain},

    {"chatLogBox", Kind::Edit, "tabs", 0, 6, 23, 509, 489, "", kLogBox},
    {"translationPanel", Kind::Frame, "tabs", 0, 527, 24, 392, 488, "", Plain},
    {"inputBox", Kind::Edit, "tabs", 0, 3, 519, 808, 26, "", Plain},
    {"sendButton", Kind::Button, "tabs", 0, 819, 518, 98, 32, "发送消息", Plain},
    {"customerOriginalLabel", Kind::Label, "translationPanel", 0, 8, 8, 53, 24, "客户原文", Plain},
    {"customerLanguageLabel", Kind::Label, "translationPanel", 0, 196, 8, 52, 24, "客户语言", Plain},
    {"customerLanguageBox", Kind::LanguageBox, "translationPanel", 0, 250, 7, 134, 22, "", Small},
    {"customerOriginalBox", Kind::Edit, "translationPanel", 0, 5, 31, 381, 96, "", kPane},
    {"customerTranslationLabel", Kind::Label, "translationPanel", 0, 7, 131, 53, 24, "客户译文", Plain},
    {"customerTranslationEngineLabel", Kind::Label, "translationPanel", 0, 232, 133, 152, 20, "", EngineTag},
    {"customerTranslationBox", Kind::Edit, "translationPanel", 0, 5, 159, 381, 96, "", kPane},
    {"myTranslationLabel", Kind::Label, "translationPanel", 0, 8, 258, 180, 24, "我的译文（同步输入框）", Plain},
    {"myTranslationEngineLabel", Kind::Label, "translationPanel", 0, 232, 260, 152, 20, "", EngineTag},
    {"forgetMemoryButton", Kind::Button, "translationPanel", 0, 190, 260, 40, 20, "忘记", Small},
    {"myTranslationBox", Kind::Edit, "translationPanel", 0, 5, 281, 381, 75, "", kEditablePane},
    {"backTranslationLabel", Kind::Label, "translationPanel", 0, 8, 356, 204, 24, "反翻译验算我的译文（同步输入框）",
        Plain},
    {"backTranslationEngineLabel", Kind::Label, "translationPanel", 0, 232, 358, 152, 20, "", EngineTag},
    {"backTranslationBox", Kind::Edit, "translationPanel", 0, 5, 380, 381, 75, "", kPane},
    {"enterSendLabel", Kind::Label, "translationPanel", 0, 10, 463, 82, 16, "回车发送设置：", Plain},
    {"sendOriginalRadio", Kind::Radio, "translationPanel", 0, 95, 465, 69, 16, "发送原文", Plain},
    {"sendTranslationRadio", Kind::Radio, "translationPanel", 0, 170, 465, 92, 16, "发送译文", Plain},

    {"historyViewBox", Kind::Edit, "tabs", 1, 6, 23, 509, 525, "", kLogBox},
    {"historyFileList", Kind::FileList, "tabs", 1, 523, 20, 400, 472, "", Plain},
    {"openFolderButton", Kind::Button, "tabs", 1, 523, 500, 400, 40, "打开聊天记录所在文件夹", Plain},

    {"accountLabel", Kind::Label, "tabs", 2, 34, 36, 40, 48, "账号：", Plain},
    {"accountBox", Kind::Edit, "tabs", 2, 83, 38, 234, 40, "test", Plain},
    {"lookupButton", Kind::Button, "tabs", 2, 328, 36, 107, 40, "检测与绑定", Plain},
    {"desktopNoticeRow", Kind::NoticeRow, "tabs", 2, 83, 90, 808, 28, "", Plain},
    {"webLinkLabel", Kind::Label, "tabs", 2, 9, 145, 57, 24, "网页链接：", Plain},
    {"webLinkBox", Kind::Edit, "tabs", 2, 83, 135, 448, 40, "", Plain},
    {"openWebButton", Kind::Button, "tabs", 2, 534, 133, 127, 40, "打开网页端", Plain},
    {"ieWarningLabel", Kind::Label, "tabs", 2, 675, 148, 216, 24, "请勿使用IE打开，否则将失效", RedNotice},
    {"accountNoteLabel", Kind::Label, "tabs", 2, 8, 195, 58, 24, "账号说明：", Plain},
    {"accountNoteBox", Kind::Edit, "tabs", 2, 83, 185, 808, 40, "", Plain},
    {"lineStatusLabel", Kind::Label, "tabs", 2, 8, 290, 58, 24, "线路情况：", Plain},
    {"lineStatusBox", Kind::Edit, "tabs", 2, 83, 280, 808, 40, "", Plain},
    {"engineSettingsGroup", Kind::EngineGroup, "tabs", 2, 8, 332, 910, 165, "", Plain},
    {"supportLink", Kind::Label, "tabs", 2, 16, 504, 251, 24, "需要帮助？点击这里联系技术支持", RedNotice | HandCursor},

    {"cannedRepliesPage", Kind::CannedPage, "tabs", 3, 8, 30, 913, 300, "", Plain},

    // The remembered corrections share the page with the canned replies.
    {"memoryList", Kind::MemoryList, "tabs", 3, 8, 336, 913, 212, "", Plain},
};

struct Place {
    int x, y, width, height;
};

// The control's rectangle in window coordinates: its own place plus its
// parents'. An unknown role gives an empty rectangle at (0, 0).
constexpr Place placeInWindow(std::string_view role)
{
    for (const ControlRow& row : kControls) {
        if (role != row.role)
            continue;
        const Place parent = *row.parent ? placeInWindow(row.parent) : Place{0, 0, 0, 0};
        return {parent.x + row.x, parent.y + row.y, row.width, row.height};
    }
    return {0, 0, 0, 0};
}

} // namespace liaison::layout
