#include "app/event_wiring.h"

#include "app/controls/edit_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/program.h"
#include "app/window/main_window.h"
#include "app/window/memory_list.h"

#include <QPushButton>

namespace liaison {

void wireEvents(MainWindow& window, Program& program)
{
    const Controls& c = window.controls();
    Program* p = &program;

    // Visibility
    QObject::connect(c.hideButton, &Label::pressed, p, &Program::hideToBackground);
    QObject::connect(c.enterSendLabel, &Label::feedback, p, &Program::toggleVisibility);

    // Translation panes
    QObject::connect(c.inputBox, &EditBox::textChanged, p, &Program::onInputChanged);
    QObject::connect(c.customerOriginalBox, &EditBox::textChanged, p, &Program::onCustomerOriginalChanged);
    QObject::connect(c.myTranslationBox, &EditBox::textChanged, p, &Program::onMyTranslationChanged);
    QObject::connect(c.forgetMemoryButton, &QPushButton::clicked, p, &Program::forgetShownMemory);
    QObject::connect(c.memoryList, &MemoryList::cannedReplyWanted, p, &Program::makeCannedReply);

    // Sending
    QObject::connect(c.inputBox, &EditBox::keyPressed, p, &Program::onInputKeyPressed);
    // A corrected English is sent from where it was corrected.
    QObject::connect(c.myTranslationBox, &EditBox::keyPressed, p, &Program::onInputKeyPressed);
    QObject::connect(c.sendButton, &QPushButton::clicked, p, &Program::sendReply);

    // Polling
    QObject::connect(c.pollTimer, &PeriodTimer::tick, p, &Program::onPollTick);
    QObject::connect(c.enableTimer, &PeriodTimer::tick, p, &Program::onEnableTick);

    // Account page
    QObject::connect(c.lookupButton, &QPushButton::clicked, p, &Program::lookUpAccount);
    QObject::connect(c.openWebButton, &QPushButton::clicked, p, &Program::openWebLink);
    QObject::connect(c.supportLink, &Label::pressed, p, &Program::openMakerPage);

    // History page
    QObject::connect(c.historyFileList, &FileListBox::selectionChanged, p, &Program::showHistoryFile);
    QObject::connect(c.openFolderButton, &QPushButton::clicked, p, &Program::openChatLogFolder);
}

} // namespace liaison
