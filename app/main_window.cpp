#include "app/main_window.h"

#include "app/window_layout.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShortcut>

// The pictures live in a static library, whose resources the linker would
// drop unless they are pulled in by name.
static void initPictureResources()
{
    Q_INIT_RESOURCE(assets);
}

namespace liaison {

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint)
{
    initPictureResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString());
    setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));
    setFixedSize(kWindowWidth, kWindowHeight);
    m_controls = buildWindowControls(this);

    // Esc anywhere in the window asks it to close, whatever has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Created hidden, centred on the screen at its design size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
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
