// The control wrappers on their own: what the program's code relies on
// where Qt's widgets behave differently.

#include "app/controls/edit_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/period_timer.h"
#include "app/controls/radio_button.h"
#include "support/test_support.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

using namespace liaison;
using liaison::test::TempProgramDir;

namespace {

// A named style, so each parameterized case gets a readable name.
struct BoxKind {
    const char* name;
    EditBoxStyle style;
};

// googletest finds this next to BoxKind and uses it to print the parameter in failure messages.
void PrintTo(const BoxKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class EditBoxTest : public ::testing::TestWithParam<BoxKind> {
protected:
    // Members are built in declaration order: box comes before changes, so the spy connects to a
    // box that is already built.
    EditBoxTest()
        : box(GetParam().style, nullptr)
        , changes(&box, &EditBox::textChanged)
    {
        box.resize(300, 100);
    }

    EditBox box;
    QSignalSpy changes;
};

// Two equal writes and two empty writes still give one signal each, so 4.
TEST_P(EditBoxTest, FiresOncePerWriteEvenForEqualText)
{
    box.setText(gbk("abc"));
    box.setText(gbk("abc"));
    box.setText(GbkText());
    box.setText(GbkText());
    EXPECT_EQ(changes.count(), 4);
}

// Both objects live on one thread, so the connection is direct and the handler runs before setText
// returns.
TEST_P(EditBoxTest, HandlerRunsInsideTheWrite)
{
    GbkText seen;
    QObject::connect(&box, &EditBox::textChanged, &box, [&] { seen = box.text(); });
    box.setText(gbk("中文"));
    EXPECT_EQ(seen, gbk("中文")); // already ran, and saw the new text
}

// One setText and two appends give 3 signals.
TEST_P(EditBoxTest, AppendAddsAtTheEndWithoutLineBreak)
{
    box.setText(gbk("first"));
    box.append(gbk("二"));
    box.append(gbk("three"));
    EXPECT_EQ(box.text(), gbk("first二three"));
    EXPECT_EQ(changes.count(), 3);
}

// The chat log file is kept by appending what append() returns to what
// the file held: the pieces must add up to text() exactly.
TEST_P(EditBoxTest, AppendReturnsExactlyWhatTheTextGained)
{
    // Each entry is a newline form, plain text or a full-width character. The multi-line kind
    // rewrites a lone LF or CR as CR LF, so the text gained can differ from the entry, and the
    // test only requires before plus gained to equal text().
    const char* const entries[]
        = {"plain", "a\r\nb\r\n\r\n", "lone\nfeed", "lone\rreturn", "\r", "客： 你好\r\n", "tab\tand  spaces "};
    box.setText(gbk("start\r\n"));
    for (const char* entry : entries) {
        const GbkText before = box.text();
        const GbkText gained = box.append(gbk(entry));
        EXPECT_EQ(before + gained, box.text()) << entry;
    }
    // A byte that is no GBK character comes back as the box shows it.
    const GbkText before = box.text();
    const GbkText gained = box.append(GbkText("\x81!"));
    EXPECT_EQ(before + gained, box.text());
}

// kSingleLine uses the default style. The two four-flag styles are repeated literally in the tests
// below that build their own boxes.
const BoxKind kSingleLine{"SingleLine", {}};
const BoxKind kMultiLine{"MultiLine", {true, true, false, true}};
const BoxKind kReadOnlyPane{"ReadOnlyPane", {true, false, true, true}};
// Names each case after BoxKind::name, for example
// Kinds/EditBoxTest.FiresOncePerWriteEvenForEqualText/MultiLine.
const auto kBoxName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Kinds, EditBoxTest, ::testing::Values(kSingleLine, kMultiLine, kReadOnlyPane), kBoxName);

using EditableBoxTest = EditBoxTest;

// Typing "a", "b" and Backspace is three edits, so three signals, and "a" is left.
TEST_P(EditableBoxTest, FiresOncePerUserKeystroke)
{
    QTest::keyClicks(box.editor(), QStringLiteral("ab"));
    QTest::keyClick(box.editor(), Qt::Key_Backspace);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(box.text(), gbk("a"));
}

// What tells the log's saver that someone else changed the box.
TEST_P(EditableBoxTest, RevisionGoesUpWithEveryChangeAndOnlyThen)
{
    // This includes writing the same "x" again: every write counts as a change, even an equal one.
    const std::function<void()> edits[] = {
        [&] { box.setText(gbk("x")); },
        [&] { box.setText(gbk("x")); },
        [&] { box.append(gbk("y")); },
        [&] { QTest::keyClick(box.editor(), Qt::Key_Z); },
        [&] { QTest::keyClick(box.editor(), Qt::Key_Backspace); },
    };
    for (const auto& edit : edits) {
        const quint64 before = box.revision();
        edit();
        EXPECT_GT(box.revision(), before);
    }
    // Reading the text and pressing Left must leave the revision where it was.
    const quint64 settled = box.revision();
    (void)box.text();
    QTest::keyClick(box.editor(), Qt::Key_Left);
    EXPECT_EQ(box.revision(), settled) << "reading or moving the cursor is no change";
}

// The read-only pane is left out because it takes no typing.
INSTANTIATE_TEST_SUITE_P(Kinds, EditableBoxTest, ::testing::Values(kSingleLine, kMultiLine), kBoxName);

// The write lands and signals once, and the typed "ab" is dropped without a signal.
TEST(ReadOnlyPane, TakesWritesButNoTyping)
{
    EditBox box(kReadOnlyPane.style, nullptr);
    QSignalSpy changes(&box, &EditBox::textChanged);
    box.setText(gbk("x"));
    QTest::keyClicks(box.editor(), QStringLiteral("ab"));
    EXPECT_EQ(box.text(), gbk("x"));
    EXPECT_EQ(changes.count(), 1);
}

TEST(MultiLineEditBox, ReadsLinesBackWithCrLf)
{
    struct Row {
        const char* written;
        const char* read;
    };
    // A lone LF and a lone CR both read back as CR LF. A trailing empty line and non-ASCII text
    // are kept.
    const Row rows[] = {
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"entry\r\n\r\n", "entry\r\n\r\n"},
        {"客： 2019年3月7日\r\n你好", "客： 2019年3月7日\r\n你好"},
    };
    EditBox box({true, true, false, true}, nullptr);
    for (const Row& row : rows) {
        box.setText(gbk(row.written));
        EXPECT_EQ(gbkToUtf8(box.text()), row.read) << row.written;
    }
}

// Fifty lines overflow an 80-pixel box, so the maximum is above 0. A value equal to the maximum
// means the view followed the end.
TEST(MultiLineEditBox, AppendKeepsTheEndInView)
{
    EditBox box({true, true, false, true}, nullptr);
    box.resize(200, 80);
    box.show();
    for (int i = 0; i < 50; ++i)
        box.append(gbk("line\r\n"));
    auto* editor = static_cast<QPlainTextEdit*>(box.editor());
    EXPECT_GT(editor->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(editor->verticalScrollBar()->value(), editor->verticalScrollBar()->maximum());
}

// Tags and entities are shown as text, not rendered.
TEST(MultiLineEditBox, ShowsMarkupAsPlainText)
{
    EditBox box({true, true, false, true}, nullptr);
    box.setText(gbk("<b>bold</b> &amp;"));
    EXPECT_EQ(gbkToUtf8(box.text()), "<b>bold</b> &amp;");
}

// keyPressed fires before the box handles the key. After A the box is still empty, and Enter comes
// through as 13. Each of the three Return events fires once, auto-repeat included.
TEST(InputKeyEvent, ComesBeforeTheBoxSeesTheKeyAndForEachRepeat)
{
    EditBox box({}, nullptr);
    std::vector<std::pair<int, std::string>> seen; // key, text when it came
    QObject::connect(&box, &EditBox::keyPressed, &box, [&](int key) { seen.emplace_back(key, gbkToUtf8(box.text())); });

    QTest::keyClick(box.editor(), Qt::Key_A);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), /*autorep=*/i > 0);
        QApplication::sendEvent(box.editor(), &press);
    }

    const std::vector<std::pair<int, std::string>> expected = {{'A', ""}, {13, "a"}, {13, "a"}, {13, "a"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(box.text(), gbk("a")); // the key was not consumed; Enter adds nothing
}

// Partners are set both ways, so a click or a write on either side clears the other.
TEST(RadioButtons, SelectingOneByClickOrWriteClearsThePartner)
{
    RadioButton original(QStringLiteral("o"), nullptr);
    RadioButton translation(QStringLiteral("t"), nullptr);
    original.setPartner(&translation);
    translation.setPartner(&original);

    original.setSelected(true);
    translation.setSelected(true);
    EXPECT_FALSE(original.selected());
    EXPECT_TRUE(translation.selected());

    original.click();
    EXPECT_TRUE(original.selected());
    EXPECT_FALSE(translation.selected());

    // A second click on the selected button is not a toggle.
    original.click(); // clicking the selected one keeps it selected
    EXPECT_TRUE(original.selected());

    original.setSelected(false); // clearing one selects nothing else
    EXPECT_FALSE(original.selected());
    EXPECT_FALSE(translation.selected());

    translation.click();
    EXPECT_FALSE(original.selected());
    EXPECT_TRUE(translation.selected());
}

// After 200 ms, setting the same 60000 again must not reset the countdown. A different period does
// reset it.
TEST(PeriodTimer, SamePeriodDoesNotRestartTheCountdown)
{
    PeriodTimer timer(nullptr);
    timer.setPeriod(60000);
    QTest::qWait(200);
    const int before = timer.remainingTime();
    timer.setPeriod(60000);
    EXPECT_LE(timer.remainingTime(), before);
    EXPECT_LT(timer.remainingTime(), 59900);

    timer.setPeriod(50000); // another period starts afresh
    EXPECT_GT(timer.remainingTime(), 49000);
}

// Zero and negative periods stop the timer and read back as 0. A positive period afterwards starts
// it again.
TEST(PeriodTimer, ZeroOrLessStops)
{
    for (int stop : {0, -1, -3000}) {
        PeriodTimer timer(nullptr);
        timer.setPeriod(1000);
        ASSERT_TRUE(timer.isRunning());
        timer.setPeriod(stop);
        EXPECT_FALSE(timer.isRunning()) << stop;
        EXPECT_EQ(timer.period(), 0);
        timer.setPeriod(1000);
        EXPECT_TRUE(timer.isRunning()) << stop;
    }
}

// A 20 ms period should tick well inside the 5-second wait.
TEST(PeriodTimer, Ticks)
{
    PeriodTimer timer(nullptr);
    QSignalSpy ticks(&timer, &PeriodTimer::tick);
    timer.setPeriod(20);
    EXPECT_TRUE(ticks.wait(5000));
}

// Folders are made by relative path and files through dir.file(), so both must name the same
// place.
class FileListBoxTest : public ::testing::Test {
protected:
    void touch(const std::string& name) { TempProgramDir::writeNative(dir.file(name), "x"); }
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < box.count(); ++i)
            list << box.item(i)->text();
        return list;
    }
    // Clicks the centre of the row on the viewport, as a user would. The box must be shown and
    // sized first.
    void clickRow(int row)
    {
        const QRect rect = box.visualItemRect(box.item(row));
        QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    TempProgramDir dir;
    FileListBox box{nullptr};
};

// The order is by text, not by date: "10月" sorts before "3月", and "3月10日" before "3月7日". Any
// extension is listed, but the dot-file and the subfolder are not. A missing folder gives an empty
// list.
TEST_F(FileListBoxTest, ListsFilesSortedAsTextWithoutHiddenOrSubdirectories)
{
    std::filesystem::create_directory("logs");
    for (const char* name : {"logs/2019年3月7日.txt", "logs/2019年3月10日.txt", "logs/2019年10月1日.txt", "logs/b.TXT",
             "logs/A.log", "logs/.hidden"})
        touch(name);
    std::filesystem::create_directory("logs/sub");

    box.setDirectory(gbk("logs"));
    EXPECT_EQ(names(),
        (QStringList{QString::fromUtf8("2019年10月1日.txt"), QString::fromUtf8("2019年3月10日.txt"),
            QString::fromUtf8("2019年3月7日.txt"), QStringLiteral("A.log"), QStringLiteral("b.TXT")}));

    box.setDirectory(gbk("no such directory"));
    EXPECT_EQ(box.count(), 0);
}

// Only the click and the Up key signal. setDirectory signals neither at first nor on rebuild, and
// the rebuild keeps c.txt selected even though a.txt now sits above it.
TEST_F(FileListBoxTest, SelectionEventOnlyForTheUserAndKeptAcrossRebuild)
{
    std::filesystem::create_directory("sel");
    touch("sel/b.txt");
    touch("sel/c.txt");
    box.resize(200, 200);
    box.show();
    QSignalSpy selections(&box, &FileListBox::selectionChanged);

    box.setDirectory(gbk("sel"));
    EXPECT_EQ(selections.count(), 0);
    EXPECT_TRUE(box.selectedName().empty());

    clickRow(1);
    EXPECT_EQ(selections.count(), 1);
    EXPECT_EQ(box.selectedName(), gbk("c.txt"));

    touch("sel/a.txt"); // listed only at the next write of the directory
    EXPECT_EQ(box.count(), 2);
    box.setDirectory(gbk("sel"));
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.selectedName(), gbk("c.txt"));
    EXPECT_EQ(selections.count(), 1);

    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(selections.count(), 2);
    EXPECT_EQ(box.selectedName(), gbk("b.txt"));
}

} // namespace

// A multi-line box makes its editor when first shown or used; made that
// late, under the application's style sheet and after its neighbours, it
// must still look and take the focus as if made with the box.
TEST(LateEditor, KeepsTheBoxsFontAndItsPlaceInTheFocusChain)
{
    // The global style sheet is saved here and restored after the window's scope ends, once its
    // widgets are gone, so later tests see the old sheet.
    const QString sheetBefore = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #acbac3; background: #ffffff; }"));
    {
        QWidget window;
        window.resize(300, 200);
        auto* before = new QLineEdit(&window);
        // The box is made between two line edits, so its place in the Tab order is between them.
        auto* box = new EditBox({true, true, false, true}, &window);
        box->setGeometry(0, 30, 300, 100);
        QFont font = box->font();
        // The font is set on the box before any editor exists. The later editor and its viewport
        // must still take size 23 despite the style sheet.
        font.setPixelSize(23);
        box->setFont(font);
        auto* after = new QLineEdit(&window);
        after->move(0, 140);

        // An empty write leaves nothing to make.
        QSignalSpy changes(box, &EditBox::textChanged);
        box->setText(GbkText());
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(window.findChild<QPlainTextEdit*>(), nullptr);

        window.show();
        // The window must be active for Tab to move the focus.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* editor = window.findChild<QPlainTextEdit*>();
        ASSERT_NE(editor, nullptr) << "made when shown";
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->geometry(), box->rect());
        EXPECT_EQ(editor->font().pixelSize(), 23);
        EXPECT_EQ(editor->viewport()->font().pixelSize(), 23);

        // Tab from the first edit must land in the late editor, and Tab from the editor must land
        // in the second edit.
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
    }
    qApp->setStyleSheet(sheetBefore);
}
