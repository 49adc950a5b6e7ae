#pragma once
// The tab control: its pages' controls are its own children, placed in the
// coordinates of the whole control (tab strip included), and shown exactly
// while their page is current.

#include <QTabWidget>
#include <QVector>

namespace liaison {

class TabControl : public QTabWidget {
    Q_OBJECT
public:
    TabControl(const QStringList& pageCaptions, QWidget* parent);

    // The control becomes a child of the tab control and belongs to a page.
    void addToPage(int page, QWidget* control);

private:
    void showPage(int page);

    QVector<QVector<QWidget*>> m_pageControls;
};

} // namespace liaison
