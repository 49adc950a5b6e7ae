#include "app/event_wiring.h"

#include "app/controls/edit_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/controls/qt_text.h"
#include "app/window/main_window.h"
#include "app/window/visibility.h"
#include "relay/poll_scheduler.h"
#include "storage/chat_log.h"
#include "text/file_ops.h"

#include <QDir>
#include <QPushButton>

namespace liaison {

void wireEvents(MainWindow& window, QObject& owner, WindowEvents events)
{
    const Controls& c = window.controls();
    MainWindow* w = &window;
    QObject* o = &owner;

    // Visibility: the hide button, and F2 from the X grab or the portal.
    QObject::connect(
        c.hideButton, &Label::pressed, o, [w, messages = &events.messages] { hideToBackground(w, *messages); });
    QObject::connect(c.enterSendLabel, &Label::toggleKeyPressed, o, [w] { toggleVisibility(w); });

    // Polling: a lookup starts the delay; its tick starts the poll timer
    // (the same period again keeps the rhythm), whose ticks start polls.
    QObject::connect(
        c.pollDelayTimer, &PeriodTimer::tick, o, [poll = c.pollTimer] { poll->setPeriod(PollScheduler::kPeriodMs); });
    QObject::connect(c.pollTimer, &PeriodTimer::tick, o, [scheduler = &events.scheduler] { scheduler->onPollTick(); });

    // Account page: the relay's web page and the maker's.
    QObject::connect(c.openWebButton, &QPushButton::clicked, o, [box = c.webLinkBox, open = events.openUrl] {
        const GbkText text = box->text();
        if (text.empty())
            return;
        const QUrl url = webUrlOf(toQString(text));
        if (url.isValid())
            open(url);
    });
    QObject::connect(
        c.supportLink, &Label::pressed, o, [page = QString::fromStdString(events.makerPageUrl), open = events.openUrl] {
            const QUrl url = webUrlOf(page);
            if (url.isValid())
                open(url);
        });

    // History page: the chosen day's log, and the folder of them all.
    QObject::connect(c.historyFileList, &FileListBox::selectionChanged, o,
        [list = c.historyFileList, view = c.historyViewBox] { view->setText(readHistoryFile(list->selectedName())); });
    QObject::connect(c.openFolderButton, &QPushButton::clicked, o, [open = events.openUrl] {
        const GbkText directory = chatLogDirectory();
        createDirectory(directory);
        const std::string native = nativePath(directory);
        open(QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromStdString(native))));
    });
}

} // namespace liaison
