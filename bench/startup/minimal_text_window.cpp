// A second baseline: the minimal window with one line of Chinese text, so
// the cost of Qt's font system (paid by any window that shows text) can be
// told apart from the program's own start-up.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(959, 605);
    QLabel label(QString::fromUtf8("在线客服 历史记录 我的账户"), &window);
    label.move(20, 20);
    window.show();
    return app.exec();
}
