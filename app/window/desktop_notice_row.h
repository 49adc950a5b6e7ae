#pragma once
// A line of the account page for what the desktop decides rather than the
// program (F2 and, on some desktops, placement), with an optional button
// that makes F2 a GNOME system shortcut. Empty and buttonless unless told
// otherwise. Children: "desktopNotice" (the text), "addShortcutButton".

#include <QWidget>

class QLabel;
class QPushButton;

namespace liaison {

class DesktopNoticeRow : public QWidget {
    Q_OBJECT
public:
    explicit DesktopNoticeRow(QWidget* parent);

    // Shown as one line; a text too long for it is cut with "…" and
    // whole in the tooltip.
    void setNotice(const QString& text, bool offerButton);
    QString notice() const { return m_text; }
    bool offersButton() const;
    // While the shortcut is being added, the button waits.
    void setAdding(bool adding);

signals:
    void addShortcutRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeText();

    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
    QString m_text;
};

} // namespace liaison
