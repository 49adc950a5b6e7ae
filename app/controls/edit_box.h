#pragma once
// An edit box as the program's code sees it: text in and out as GbkText,
// one textChanged per write (equal text included) and per user change,
// append at the end, and a key-pressed event that comes before the box
// handles the key. Wraps a QLineEdit or a QPlainTextEdit; never rich text.
// A multi-line box makes its QPlainTextEdit (with its viewport and scroll
// bars the costliest control of the window) when it is first shown or
// used, or at makeEditor(): the window makes those on the pages not shown
// at start after its first frame. Callers cannot tell the difference.

#include "text/gbk_text.h"

#include <QColor>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace liaison {

struct EditBoxStyle {
    bool multiLine = false;
    bool verticalScrollBar = false; // multi-line only
    bool readOnly = false;
    bool thinBorder = false; // one-pixel line instead of a sunken edge
    // Enter is a command (keyPressed only), never a line break in the text.
    bool enterIsCommand = false;
};

class EditBox : public QWidget {
    Q_OBJECT
public:
    EditBox(const EditBoxStyle& style, QWidget* parent);

    GbkText text() const;
    // Replaces the whole text; textChanged fires once before this returns.
    void setText(const GbkText& text);
    // Adds the text at the end, no line break added, and scrolls to it.
    // Returns what text() gained: the text as the box holds it (line
    // breaks as CR LF), so text() before plus this is text() after.
    GbkText append(const GbkText& text);
    // Goes up with every change of the text, the program's or the user's.
    quint64 revision() const { return m_revision; }
    // Grey text shown while the box is empty; never part of text().
    void setPlaceholder(const GbkText& text);
    GbkText placeholder() const;

    // Multi-line boxes: the whole text right-to-left, aligned right (an
    // Arabic or Hebrew customer); false gives back the usual left-to-right.
    // The text is untouched.
    void setRightToLeft(bool rightToLeft);
    bool rightToLeft() const { return m_rightToLeft; }
    // Multi-line boxes: lines [first, first + count) right-to-left and
    // aligned right, the others as they are (a right-to-left message in the
    // log). Neither the text nor revision() changes.
    void setLinesRightToLeft(int first, int count);
    // How many lines (paragraphs) the box holds.
    int lineCount() const;
    // Whether a line was marked right-to-left (tests).
    bool lineIsRightToLeft(int line) const;

    // Text and background colours of the editing area, instead of the
    // skin's.
    void setColours(const QColor& text, const QColor& base);

    // The Qt widget that takes the keyboard (for tests and focus); made
    // now if it was not yet.
    QWidget* editor() const;
    // Makes the editor now if it was not yet: a multi-line box's may wait.
    void makeEditor() { editor(); }

signals:
    void textChanged();
    // Every key that goes down, repeats included, before the box sees it.
    void keyPressed(int virtualKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onNativeChange();
    // A multi-line box whose editor is not made yet.
    bool editorPending() const;
    // The editor if it is made; null while pending.
    QWidget* madeEditor() const;
    QPlainTextEdit* multi() const; // makes a pending editor; null for a one-line box
    void buildMultiLine();
    void finishEditor(QWidget* editor);
    void applyColours();

    EditBoxStyle m_style;
    // The palette's inactive base and text when the box was made, before
    // any skin: an editor made later hides its selection with the same.
    QColor m_inactiveBase;
    QColor m_inactiveText;
    QColor m_textColour;
    QColor m_baseColour;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    bool m_writing = false;
    bool m_formatting = false; // a change of the lines' direction, not of the text
    bool m_rightToLeft = false;
    bool m_enterIsCommand = false;
    quint64 m_revision = 0;
};

} // namespace liaison
