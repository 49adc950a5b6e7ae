#include "app/controls/edit_box.h"

#include "app/controls/qt_text.h"
#include "app/controls/virtual_key.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtMath>

namespace liaison {

namespace {

// A selection's text as the document's toPlainText() gives the same
// characters, so appended pieces add up to the whole text.
QString plainText(QString selected)
{
    for (QChar& c : selected) {
        switch (c.unicode()) {
        case 0xfdd0: // frame start
        case 0xfdd1: // frame end
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator: c = QLatin1Char('\n'); break;
        case QChar::Nbsp: c = QLatin1Char(' '); break;
        default: break;
        }
    }
    return selected;
}

// A plain-text layout that shows the lines whose block format says
// right-to-left as right-to-left paragraphs, aligned right. The plain layout
// gives every line the document's one text option, whose direction follows
// the line's first strong letter: an Arabic line that starts with a Latin
// word or a number would read left-to-right, its words out of order. So
// such a line is laid out again, with the same width, as right-to-left;
// the text itself never changes.
class DirectedLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    // Every layout of a block is followed by a call here (the plain layout
    // makes it itself, or the view asks before painting).
    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
        if (block.blockFormat().layoutDirection() == Qt::RightToLeft)
            layOutRightToLeft(block.layout());
        return rect;
    }

private:
    static void layOutRightToLeft(QTextLayout* layout)
    {
        QTextOption option = layout->textOption();
        if (option.textDirection() == Qt::RightToLeft || layout->lineCount() == 0)
            return;
        option.setTextDirection(Qt::RightToLeft);
        option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        // The lines break where they did (the direction moves no break), so
        // the block keeps its height and the plain layout's count of lines.
        const QTextLine first = layout->lineAt(0);
        const qreal width = first.width();
        const QPointF origin = first.position();
        layout->setTextOption(option);
        layout->beginLayout();
        qreal height = origin.y();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(origin.x(), height));
            height += line.height();
            if (line.leading() < 0)
                height += qCeil(line.leading());
        }
        layout->endLayout();
    }
};

} // namespace

EditBox::EditBox(const EditBoxStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_enterIsCommand(style.enterIsCommand)
{
    const QPalette made = palette();
    m_inactiveBase = made.color(QPalette::Inactive, QPalette::Base);
    m_inactiveText = made.color(QPalette::Inactive, QPalette::Text);
    if (style.multiLine)
        return; // made when first shown or used
    m_line = new QLineEdit(this);
    m_line->setReadOnly(style.readOnly);
    connect(m_line, &QLineEdit::textChanged, this, &EditBox::onNativeChange);
    finishEditor(m_line);
}

void EditBox::buildMultiLine()
{
    // The control before the box in the window's focus chain that takes the
    // focus: made this late, the editor goes right after it, as if it had
    // been made with the box (Qt puts a new widget at the chain's end).
    QWidget* focusBefore = previousInFocusChain();
    while (focusBefore != this && !focusBefore->isWindow() && focusBefore->focusPolicy() == Qt::NoFocus)
        focusBefore = focusBefore->previousInFocusChain();

    m_multi = new QPlainTextEdit(this);
    // The box's own document with the layout that knows right-to-left
    // lines; set through setDocument, which connects the box to it.
    QTextDocument* document = m_multi->document();
    document->setDocumentLayout(new DirectedLayout(document));
    m_multi->setDocument(document);
    m_multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_multi->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_multi->setVerticalScrollBarPolicy(m_style.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_multi->setTabChangesFocus(true);
    if (m_style.readOnly) {
        m_multi->setReadOnly(true);
        m_multi->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    if (m_style.thinBorder) {
        m_multi->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_multi->setLineWidth(1);
    }
    connect(m_multi, &QPlainTextEdit::textChanged, this, &EditBox::onNativeChange);
    finishEditor(m_multi);
    // The box's font, set on the editor itself: an editor made after the
    // skin's style sheet would otherwise resolve the window's.
    m_multi->setFont(font());
    m_multi->setGeometry(rect());
    if (focusBefore != this && focusBefore->focusPolicy() != Qt::NoFocus)
        QWidget::setTabOrder(focusBefore, m_multi);
    if (isVisible())
        m_multi->show();
}

void EditBox::finishEditor(QWidget* editor)
{
    // The selection is hidden while the box has no focus.
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, m_inactiveBase);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, m_inactiveText);
    editor->setPalette(palette);
    applyColours();
    setFocusProxy(editor);
    editor->installEventFilter(this);
}

bool EditBox::editorPending() const
{
    return m_style.multiLine && !m_multi;
}

QWidget* EditBox::madeEditor() const
{
    return m_multi ? static_cast<QWidget*>(m_multi) : static_cast<QWidget*>(m_line);
}

QPlainTextEdit* EditBox::multi() const
{
    if (editorPending())
        const_cast<EditBox*>(this)->buildMultiLine();
    return m_multi;
}

void EditBox::setColours(const QColor& text, const QColor& base)
{
    m_textColour = text;
    m_baseColour = base;
    applyColours();
}

void EditBox::applyColours()
{
    QWidget* editor = madeEditor();
    if (!editor || !m_textColour.isValid())
        return;
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, m_textColour);
    palette.setColor(QPalette::Base, m_baseColour);
    editor->setPalette(palette);
}

void EditBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && m_multi)
        m_multi->setFont(font());
    QWidget::changeEvent(event);
}

void EditBox::showEvent(QShowEvent* event)
{
    multi();
    QWidget::showEvent(event);
}

GbkText EditBox::text() const
{
    if (editorPending())
        return {}; // never made, never written
    return m_multi ? fromParagraphs(m_multi->toPlainText()) : fromQString(m_line->text());
}

void EditBox::setText(const GbkText& text)
{
    // Qt's own signal may fire zero, one or several times for one write;
    // the program's contract is exactly one, after the write.
    if (text.empty() && editorPending()) {
        // Empty it stays, until an editor is made empty.
        ++m_revision;
        emit textChanged();
        return;
    }
    multi();
    ++m_revision;
    m_writing = true;
    if (m_multi)
        m_multi->setPlainText(toParagraphs(text));
    else
        m_line->setText(toQString(text));
    m_writing = false;
    emit textChanged();
}

GbkText EditBox::append(const GbkText& text)
{
    multi();
    ++m_revision;
    m_writing = true;
    QString added;
    if (m_multi) {
        QTextCursor cursor(m_multi->document());
        cursor.movePosition(QTextCursor::End);
        const int start = cursor.position();
        cursor.insertText(toParagraphs(text));
        m_multi->setTextCursor(cursor);
        m_multi->ensureCursorVisible();
        m_multi->verticalScrollBar()->setValue(m_multi->verticalScrollBar()->maximum());
        cursor.setPosition(start, QTextCursor::KeepAnchor);
        added = plainText(cursor.selectedText());
    } else {
        const qsizetype before = m_line->text().size();
        m_line->setText(m_line->text() + toQString(text));
        m_line->end(false);
        added = m_line->text().mid(before);
    }
    m_writing = false;
    emit textChanged();
    return m_multi ? fromParagraphs(added) : fromQString(added);
}

QWidget* EditBox::editor() const
{
    multi();
    return madeEditor();
}

bool EditBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        emit keyPressed(virtualKeyCode(*key));
        if (m_enterIsCommand && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return true;
    }
    return QWidget::eventFilter(watched, event); // the box still gets the key
}

void EditBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The editor fills the whole box, whatever height Qt would prefer.
    if (QWidget* made = madeEditor())
        made->setGeometry(rect());
}

void EditBox::setRightToLeft(bool rightToLeft)
{
    if (!m_style.multiLine || rightToLeft == m_rightToLeft)
        return;
    multi();
    m_rightToLeft = rightToLeft;
    QTextDocument* document = m_multi->document();
    QTextOption option = document->defaultTextOption();
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LayoutDirectionAuto);
    option.setAlignment(rightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
    m_formatting = true;
    document->setDefaultTextOption(option);
    document->markContentsDirty(0, document->characterCount());
    m_formatting = false;
    m_multi->viewport()->update();
}

void EditBox::setLinesRightToLeft(int first, int count)
{
    if (!m_style.multiLine || count <= 0)
        return;
    multi();
    QTextDocument* document = m_multi->document();
    m_formatting = true;
    for (QTextBlock block = document->findBlockByNumber(first); block.isValid() && block.blockNumber() < first + count;
         block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(Qt::RightToLeft);
        cursor.setBlockFormat(format);
    }
    m_formatting = false;
    m_multi->viewport()->update();
}

int EditBox::lineCount() const
{
    return m_multi ? m_multi->document()->blockCount() : 1;
}

bool EditBox::lineIsRightToLeft(int line) const
{
    if (!m_multi)
        return false;
    const QTextBlock block = m_multi->document()->findBlockByNumber(line);
    return block.isValid() && block.blockFormat().layoutDirection() == Qt::RightToLeft;
}

void EditBox::onNativeChange()
{
    if (m_formatting)
        return; // the text is what it was
    ++m_revision;
    if (!m_writing)
        emit textChanged();
}

void EditBox::setPlaceholder(const GbkText& text)
{
    if (text.empty() && editorPending())
        return; // what an editor made later starts with
    multi();
    const QString placeholder = toQString(text);
    if (m_multi)
        m_multi->setPlaceholderText(placeholder);
    else
        m_line->setPlaceholderText(placeholder);
}

GbkText EditBox::placeholder() const
{
    multi();
    return fromQString(m_multi ? m_multi->placeholderText() : m_line->placeholderText());
}

} // namespace liaison
