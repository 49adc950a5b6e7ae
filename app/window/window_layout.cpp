/*
 * Builds the main window's widgets from the kControls table and returns them as a Controls struct.
 * Each row is made into a widget by createControl and parented to the window or to the control its
 * parent role names. The widget is named after its role, put on a tab page when its parent is the
 * tab control, positioned, and then styled by applyLook. The struct is then filled by looking up
 * each role by object name. After that, the two timers are made, and the radio partners, defaults,
 * Tab pairing and pictures are set.
 */
#include "app/window/window_layout.h"

#include "app/controls/edit_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/focus_pair.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "app/media/pictures.h"
#include "app/window/canned_replies_page.h"
#include "app/window/customer_language_box.h"
#include "app/window/desktop_notice_row.h"
#include "app/window/engine_settings_group.h"
#include "app/window/memory_list.h"
#include "app/window/window_layout_table.h"

#include <QFrame>
#include <QPushButton>
#include <QStringList>
#include <string_view>

namespace liaison {

namespace {

using namespace layout;

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Lists CJK families in order of preference, so Chinese captions use whichever one is installed.
// The size is in pixels, like the table's geometry.
QFont pixelFont(int pixels)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    return font;
}

// Only Label, Picture, Button and Radio rows use row.caption. The tab control gets its four page
// titles here, and edit boxes ignore the caption, so accountBox's text is set later.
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
    // Each look bit maps to one style flag. kLogBox gives a multi-line, scrolling, thin-bordered
    // box, and kEditablePane gives a multi-line box where Enter is a command.
    case Kind::Edit: {
        EditBoxStyle style;
        style.multiLine = row.look & MultiLine;
        style.verticalScrollBar = row.look & VerticalScroll;
        style.readOnly = row.look & ReadOnly;
        style.thinBorder = row.look & ThinBorder;
        style.enterIsCommand = row.look & EnterKey;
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
    case Kind::MemoryList: return new MemoryList(parent);
    case Kind::LanguageBox: return new CustomerLanguageBox(parent);
    }
    return nullptr;
}

// Bits are applied in a fixed order and later ones win. A row with RedNotice and Small ends with
// the plain 11-pixel font, while keeping the red palette.
void applyLook(QWidget* control, unsigned look)
{
    if (look & LogText) {
        control->setFont(pixelFont(16));
        // LogText must appear only on Edit rows, because the widget is cast to EditBox without a
        // check.
        static_cast<EditBox*>(control)->setColours(QColor(0x80, 0x80, 0x80), Qt::white);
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
        // EngineTag is set only on Label rows in the table, and those are cast to QLabel here.
        static_cast<QLabel*>(control)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (look & HandCursor)
        control->setCursor(Qt::PointingHandCursor);
    if (look & Small)
        control->setFont(pixelFont(11));
}

// findChild searches recursively, so controls nested in the panel or on tab pages are found. A
// role with no matching object name gives null.
template <typename T> T* find(QWidget* window, const char* role)
{
    return window->findChild<T*>(QString::fromLatin1(role));
}

} // namespace

Controls buildWindowControls(QWidget* window)
{
    // Set first, so every control created below inherits the 12-pixel font unless applyLook sets
    // its own.
    window->setFont(pixelFont(12));

    for (const ControlRow& row : kControls) {
        QWidget* parent = window;
        // The parent's row must come earlier in the table, because only controls already built can
        // be found. An empty parent role means the window itself.
        if (*row.parent)
            parent = window->findChild<QWidget*>(QString::fromLatin1(row.parent));
        QWidget* control = createControl(row, parent);
        control->setObjectName(QString::fromLatin1(row.role));
        // Only direct children of the tab control are placed on a page. The translation panel's
        // children have the frame as parent, so their page value is not used.
        if (auto* tabs = qobject_cast<TabControl*>(parent))
            tabs->addToPage(row.page, control);
        // Coordinates are relative to the parent. customerOriginalLabel's (8, 8) inside
        // translationPanel at (527, 24), inside tabs at (13, 44), lands at (548, 76) in the
        // window.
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
    c.customerLanguageBox = find<CustomerLanguageBox>(window, "customerLanguageBox");
    c.customerTranslationLabel = find<Label>(window, "customerTranslationLabel");
    c.customerTranslationBox = find<EditBox>(window, "customerTranslationBox");
    c.customerTranslationEngineLabel = find<Label>(window, "customerTranslationEngineLabel");
    c.myTranslationLabel = find<Label>(window, "myTranslationLabel");
    c.myTranslationBox = find<EditBox>(window, "myTranslationBox");
    c.myTranslationEngineLabel = find<Label>(window, "myTranslationEngineLabel");
    c.forgetMemoryButton = find<QPushButton>(window, "forgetMemoryButton");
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
    c.memoryList = find<MemoryList>(window, "memoryList");

    // Timers have no form; they belong to the window.
    c.pollTimer = new PeriodTimer(window);
    c.pollTimer->setObjectName(QStringLiteral("pollTimer"));
    c.pollDelayTimer = new PeriodTimer(window);
    c.pollDelayTimer->setObjectName(QStringLiteral("enableTimer"));

    // The two radios are linked both ways before one is selected, and the translation radio starts
    // selected.
    c.sendOriginalRadio->setPartner(c.sendTranslationRadio);
    c.sendTranslationRadio->setPartner(c.sendOriginalRadio);
    c.sendTranslationRadio->setSelected(true);
    c.accountBox->setText(gbk("test"));
    // Shown only while the English pane holds a remembered translation.
    c.forgetMemoryButton->hide();
    c.forgetMemoryButton->setToolTip(fromUtf8("忘记这条翻译记忆，改用翻译服务"));
    // A reply is written in the input and corrected in the English pane:
    // Tab goes between the two. The pair's filters must be installed before
    // any flow's, which see a key first (the canned list takes Tab), so the
    // English pane's editor is made now.
    pairFocus(c.inputBox->editor(), c.myTranslationBox->editor());

    // Pictures are set last and aligned to the top-left, so each image's corner sits at its
    // label's corner instead of being centred vertically.
    c.backgroundPicture->setPixmap(loadPicture(Picture::Background));
    c.backgroundPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    c.hideButton->setPixmap(loadPicture(Picture::HideButton));
    c.hideButton->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return c;
}

} // namespace liaison
