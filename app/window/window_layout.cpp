#include "app/window/window_layout.h"

#include "app/controls/edit_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "app/media/pictures.h"
#include "app/window/canned_replies_page.h"
#include "app/window/desktop_notice_row.h"
#include "app/window/engine_settings_group.h"

#include <QFrame>
#include <QPushButton>
#include <QStringList>
#include <string_view>

namespace liaison {

namespace {

enum class Kind { Picture, Tabs, Edit, Frame, Button, Label, Radio, FileList, EngineGroup, NoticeRow, CannedPage };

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
};

constexpr unsigned kLogBox = MultiLine | VerticalScroll | ThinBorder | LogText;
constexpr unsigned kPane = MultiLine | ThinBorder | ReadOnly;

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
constexpr ControlRow kControls[] = {
    {"backgroundPicture", Kind::Picture, "", -1, 0, 0, 960, 608, "", Plain},
    {"hideButton", Kind::Picture, "backgroundPicture", -1, 852, 0, 104, 40, "", HandCursor},
    {"tabs", Kind::Tabs, "backgroundPicture", -1, 13, 44, 931, 555, "", Plain},

    {"chatLogBox", Kind::Edit, "tabs", 0, 6, 23, 509, 489, "", kLogBox},
    {"translationPanel", Kind::Frame, "tabs", 0, 527, 24, 392, 488, "", Plain},
    {"inputBox", Kind::Edit, "tabs", 0, 3, 519, 808, 26, "", Plain},
    {"sendButton", Kind::Button, "tabs", 0, 819, 518, 98, 32, "发送消息", Plain},
    {"customerOriginalLabel", Kind::Label, "translationPanel", 0, 8, 8, 53, 24, "客户原文", Plain},
    {"customerOriginalBox", Kind::Edit, "translationPanel", 0, 5, 31, 381, 96, "", kPane},
    {"customerTranslationLabel", Kind::Label, "translationPanel", 0, 7, 131, 53, 24, "客户译文", Plain},
    {"customerTranslationEngineLabel", Kind::Label, "translationPanel", 0, 232, 133, 152, 20, "", EngineTag},
    {"customerTranslationBox", Kind::Edit, "translationPanel", 0, 5, 159, 381, 96, "", kPane},
    {"myTranslationLabel", Kind::Label, "translationPanel", 0, 8, 258, 180, 24, "我的译文（同步输入框）", Plain},
    {"myTranslationEngineLabel", Kind::Label, "translationPanel", 0, 232, 260, 152, 20, "", EngineTag},
    {"myTranslationBox", Kind::Edit, "translationPanel", 0, 5, 281, 381, 75, "", kPane},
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

    {"cannedRepliesPage", Kind::CannedPage, "tabs", 3, 8, 30, 913, 518, "", Plain},
};

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

QFont pixelFont(int pixels)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    return font;
}

QWidget* createControl(const ControlRow& row, QWidget* parent)
{
    const QString caption = fromUtf8(row.caption);
    switch (row.kind) {
    case Kind::Picture:
    case Kind::Label: {
        auto* label = new Label(parent);
        label->setText(caption);
        return label;
    }
    case Kind::Tabs:
        return new TabControl(
            {fromUtf8("在线客服"), fromUtf8("历史记录"), fromUtf8("我的账户"), fromUtf8("常用语")}, parent);
    case Kind::Edit: {
        EditBoxStyle style;
        style.multiLine = row.look & MultiLine;
        style.verticalScrollBar = row.look & VerticalScroll;
        style.readOnly = row.look & ReadOnly;
        style.thinBorder = row.look & ThinBorder;
        return new EditBox(style, parent);
    }
    case Kind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
        return frame;
    }
    case Kind::Button: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        return button;
    }
    case Kind::Radio: return new RadioButton(caption, parent);
    case Kind::FileList: return new FileListBox(parent);
    case Kind::EngineGroup: return new EngineSettingsGroup(parent);
    case Kind::NoticeRow: return new DesktopNoticeRow(parent);
    case Kind::CannedPage: return new CannedRepliesPage(parent);
    }
    return nullptr;
}

void applyLook(QWidget* control, unsigned look)
{
    if (look & LogText) {
        control->setFont(pixelFont(16));
        QWidget* editor = static_cast<EditBox*>(control)->editor();
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
        palette.setColor(QPalette::Base, Qt::white);
        editor->setPalette(palette);
    }
    if (look & RedNotice) {
        QFont font = pixelFont(12);
        font.setUnderline(true);
        control->setFont(font);
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
        control->setPalette(palette);
    }
    if (look & EngineTag) {
        control->setFont(pixelFont(11));
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        control->setPalette(palette);
        static_cast<QLabel*>(control)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (look & HandCursor)
        control->setCursor(Qt::PointingHandCursor);
}

template <typename T> T* find(QWidget* window, const char* role)
{
    return window->findChild<T*>(QString::fromLatin1(role));
}

} // namespace

Controls buildWindowControls(QWidget* window)
{
    window->setFont(pixelFont(12));

    for (const ControlRow& row : kControls) {
        QWidget* parent = window;
        if (*row.parent)
            parent = window->findChild<QWidget*>(QString::fromLatin1(row.parent));
        QWidget* control = createControl(row, parent);
        control->setObjectName(QString::fromLatin1(row.role));
        if (auto* tabs = qobject_cast<TabControl*>(parent))
            tabs->addToPage(row.page, control);
        control->setGeometry(row.x, row.y, row.width, row.height);
        applyLook(control, row.look);
    }

    Controls c;
    c.backgroundPicture = find<Label>(window, "backgroundPicture");
    c.hideButton = find<Label>(window, "hideButton");
    c.tabs = find<TabControl>(window, "tabs");
    c.chatLogBox = find<EditBox>(window, "chatLogBox");
    c.translationPanel = find<QFrame>(window, "translationPanel");
    c.inputBox = find<EditBox>(window, "inputBox");
    c.sendButton = find<QPushButton>(window, "sendButton");
    c.customerOriginalLabel = find<Label>(window, "customerOriginalLabel");
    c.customerOriginalBox = find<EditBox>(window, "customerOriginalBox");
    c.customerTranslationLabel = find<Label>(window, "customerTranslationLabel");
    c.customerTranslationBox = find<EditBox>(window, "customerTranslationBox");
    c.customerTranslationEngineLabel = find<Label>(window, "customerTranslationEngineLabel");
    c.myTranslationLabel = find<Label>(window, "myTranslationLabel");
    c.myTranslationBox = find<EditBox>(window, "myTranslationBox");
    c.myTranslationEngineLabel = find<Label>(window, "myTranslationEngineLabel");
    c.backTranslationLabel = find<Label>(window, "backTranslationLabel");
    c.backTranslationBox = find<EditBox>(window, "backTranslationBox");
    c.backTranslationEngineLabel = find<Label>(window, "backTranslationEngineLabel");
    c.enterSendLabel = find<Label>(window, "enterSendLabel");
    c.sendOriginalRadio = find<RadioButton>(window, "sendOriginalRadio");
    c.sendTranslationRadio = find<RadioButton>(window, "sendTranslationRadio");
    c.historyViewBox = find<EditBox>(window, "historyViewBox");
    c.historyFileList = find<FileListBox>(window, "historyFileList");
    c.openFolderButton = find<QPushButton>(window, "openFolderButton");
    c.accountLabel = find<Label>(window, "accountLabel");
    c.accountBox = find<EditBox>(window, "accountBox");
    c.lookupButton = find<QPushButton>(window, "lookupButton");
    c.webLinkLabel = find<Label>(window, "webLinkLabel");
    c.webLinkBox = find<EditBox>(window, "webLinkBox");
    c.openWebButton = find<QPushButton>(window, "openWebButton");
    c.ieWarningLabel = find<Label>(window, "ieWarningLabel");
    c.accountNoteLabel = find<Label>(window, "accountNoteLabel");
    c.accountNoteBox = find<EditBox>(window, "accountNoteBox");
    c.lineStatusLabel = find<Label>(window, "lineStatusLabel");
    c.lineStatusBox = find<EditBox>(window, "lineStatusBox");
    c.engineSettingsGroup = find<EngineSettingsGroup>(window, "engineSettingsGroup");
    c.supportLink = find<Label>(window, "supportLink");
    c.desktopNoticeRow = find<DesktopNoticeRow>(window, "desktopNoticeRow");
    c.cannedRepliesPage = find<CannedRepliesPage>(window, "cannedRepliesPage");

    // Timers have no form; they belong to the window.
    c.pollTimer = new PeriodTimer(window);
    c.pollTimer->setObjectName(QStringLiteral("pollTimer"));
    c.enableTimer = new PeriodTimer(window);
    c.enableTimer->setObjectName(QStringLiteral("enableTimer"));

    c.sendOriginalRadio->setPartner(c.sendTranslationRadio);
    c.sendTranslationRadio->setPartner(c.sendOriginalRadio);
    c.sendTranslationRadio->setSelected(true);
    c.accountBox->setText(gbk("test"));

    c.backgroundPicture->setPixmap(loadPicture(Picture::Background));
    c.backgroundPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    c.hideButton->setPixmap(loadPicture(Picture::HideButton));
    c.hideButton->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return c;
}

} // namespace liaison
