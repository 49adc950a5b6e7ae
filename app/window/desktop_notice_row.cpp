/*
 * A one-line notice with an optional button at its right edge, placed by hand: setNotice and each
 * resize call placeText, which gives the text the width the button leaves and re-cuts it from the
 * full text kept in m_text.
 */
#include "app/window/desktop_notice_row.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace liaison {

namespace {

constexpr int kButtonWidth = 150;
constexpr int kGap = 8;

} // namespace

DesktopNoticeRow::DesktopNoticeRow(QWidget* parent)
    : QWidget(parent)
{
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("desktopNotice"));
    m_label->setTextFormat(Qt::PlainText);
    m_button = new QPushButton(QStringLiteral("添加 F2 系统快捷键"), this);
    m_button->setObjectName(QStringLiteral("addShortcutButton"));
    m_button->setToolTip(QStringLiteral("在 GNOME 的键盘设置里添加自定义快捷键：F2 显示/隐藏本窗口"));
    m_button->setAutoDefault(false);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &DesktopNoticeRow::addShortcutRequested);
}

void DesktopNoticeRow::setNotice(const QString& text, bool offerButton)
{
    m_text = text;
    m_button->setVisible(offerButton);
    placeText();
}

bool DesktopNoticeRow::offersButton() const
{
    // isHidden reflects the button's own setting, so the answer holds even while the row or its
    // page is not shown.
    return !m_button->isHidden();
}

void DesktopNoticeRow::setAdding(bool adding)
{
    m_button->setEnabled(!adding);
}

void DesktopNoticeRow::resizeEvent(QResizeEvent*)
{
    placeText();
}

void DesktopNoticeRow::placeText()
{
    // Example: a row 600 wide with the button leaves 600 - 158 = 442 for the text. The button
    // takes the last 150, one pixel in from the top and bottom.
    const int buttonSpace = m_button->isHidden() ? 0 : kButtonWidth + kGap;
    const int textWidth = std::max(0, width() - buttonSpace);
    m_label->setGeometry(0, 0, textWidth, height());
    m_button->setGeometry(width() - kButtonWidth, 1, kButtonWidth, height() - 2);
    const QString shown = m_label->fontMetrics().elidedText(m_text, Qt::ElideMiddle, textWidth);
    m_label->setText(shown);
    m_label->setToolTip(shown == m_text ? QString() : m_text);
}

} // namespace liaison
