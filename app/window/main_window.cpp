#include "app/window/main_window.h"

#include "app/controls/edit_box.h"
#include "app/window/after_first_frame.h"
#include "app/window/canned_replies_page.h"
#include "app/window/customer_language_box.h"
#include "app/window/memory_list.h"
#include "app/window/window_layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>

// The pictures live in a static library, whose resources the linker would
// drop unless they are pulled in by name.
static void initPictureResources()
{
    Q_INIT_RESOURCE(assets);
}

namespace liaison {

MainWindow::MainWindow()
    // Above the others from the start: setting the flag later, once the
    // controls exist, restyles each of them.
    : QWidget(nullptr,
          Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint)
{
    initPictureResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString());
    setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));
    setFixedSize(kWindowWidth, kWindowHeight);
    m_controls = buildWindowControls(this);
    // Off the first screen: the text boxes of the 在线客服 and 历史记录
    // pages, the 客户语言 entries and the 常用语 page. Their editors, entries,
    // lists and fields are made after the first frame, or when something
    // needs them earlier.
    m_afterFirstFrame = new AfterFirstFrame(this);
    m_afterFirstFrame->add([this, c = m_controls] {
        for (EditBox* box : findChildren<EditBox*>())
            box->makeEditor();
        c.customerLanguageBox->makeEntries();
        c.cannedRepliesPage->build();
        c.memoryList->build();
    });

    // Esc asks the window to close whichever of its controls has the focus;
    // seen before the control, so no control can swallow it.
    qApp->installEventFilter(this);

    // Created hidden, centred on the screen at its design size.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void MainWindow::afterFirstFrame(std::function<void()> step)
{
    m_afterFirstFrame->add(std::move(step));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) {
            if (!m_escape || !m_escape())
                close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Nothing refuses a close.
    event->accept();
    if (m_closed)
        return;
    m_closed = true;
    emit willBeDestroyed();
}

} // namespace liaison
