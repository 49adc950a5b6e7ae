#include "app/adapters/message_box.h"

#include "app/controls/qt_text.h"

#include <QMessageBox>

namespace liaison {

void DialogMessageSink::showMessage(const GbkText& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8("信息："), toQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // The main window stays on top; a box under it could not be answered.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void showFatalError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8("错误"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace liaison
