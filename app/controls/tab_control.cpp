/*
 * Builds one empty, mouse-transparent page per caption and keeps, per page index, the widgets
 * added to it as direct children of the tab control. When the current tab changes, showPage hides
 * every other page's widgets and shows and raises the current page's, so they sit above the empty
 * page.
 */
#include "app/controls/tab_control.h"

namespace liaison {

TabControl::TabControl(const QStringList& pageCaptions, QWidget* parent)
    : QTabWidget(parent)
{
    for (const QString& caption : pageCaptions) {
        // Empty pages: only the strip of captions is Qt's, the controls
        // sit on the tab control itself.
        auto* page = new QWidget(this);
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        addTab(page, caption);
    }
    m_pageControls.resize(pageCaptions.size());
    connect(this, &QTabWidget::currentChanged, this, &TabControl::showPage);
}

void TabControl::addToPage(int page, QWidget* control)
{
    control->setParent(this);
    m_pageControls[page].append(control);
    control->setVisible(page == currentIndex());
    if (page == currentIndex())
        control->raise();
}

void TabControl::showPage(int page)
{
    for (int i = 0; i < m_pageControls.size(); ++i) {
        if (i == page)
            continue;
        for (QWidget* control : m_pageControls[i])
            control->hide();
    }
    // An index of -1 (no current tab) hides every page's widgets and shows none.
    if (page < 0 || page >= m_pageControls.size())
        return;
    for (QWidget* control : m_pageControls[page]) {
        control->show();
        control->raise();
    }
}

} // namespace liaison
