/*
 * A list widget placed just above an anchor widget: showRows refills it with updates suspended and
 * sizes it to at most kVisibleRows rows, with a width capped at 560 pixels, its bottom edge on the
 * anchor's top. A click reports the row index through rowChosen.
 */
#include "app/controls/reply_popup.h"

#include <QScrollBar>

namespace liaison {

namespace {

constexpr int kVisibleRows = 8;

} // namespace

ReplyPopup::ReplyPopup(QWidget* window)
    : QListWidget(window)
{
    setObjectName(QStringLiteral("cannedReplyPopup"));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true); // 50,000 rows lay out at once
    setTextElideMode(Qt::ElideRight);
    hide();
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit rowChosen(row(item)); });
}

void ReplyPopup::showRows(const QStringList& rows, QWidget* anchor)
{
    setUpdatesEnabled(false);
    clear();
    addItems(rows);
    setCurrentRow(0);
    setUpdatesEnabled(true);

    const int rowHeight = qMax(sizeHintForRow(0), fontMetrics().height() + 4);
    const int height = rowHeight * qMin<int>(rows.size(), kVisibleRows) + 2 * frameWidth();
    const QPoint corner = anchor->mapTo(parentWidget(), QPoint(0, 0));
    const int width = qMin(anchor->width(), 560);
    setGeometry(corner.x(), corner.y() - height, width, height);
    show();
    raise();
}

void ReplyPopup::moveCurrent(int step)
{
    const int n = count();
    if (n == 0)
        return;
    // The double modulo keeps the result non-negative: with 5 rows, current 0 and step -1, (-1 % 5
    // + 5) % 5 = 4.
    setCurrentRow(((currentRow() + step) % n + n) % n);
}

} // namespace liaison
