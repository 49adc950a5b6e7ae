// The baseline of the start-up benchmark: the least a Qt Widgets program
// does to put a frameless window of the program's size on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(959, 605);
    window.show();
    return app.exec();
}
