#pragma once
// What the relay logic needs of the outside world, as small interfaces.
// The window implements them on Qt; tests implement them with recorders.

#include "text/gbk_text.h"

namespace liaison {

// The chat page as the poll worker sees it. Called from the worker thread;
// each call returns only after the UI thread has applied it, handlers
// (the customer pane's translation) included.
class ChatView {
public:
    virtual ~ChatView() = default;
    // Adds text at the end of the chat log box and keeps the end in view.
    virtual void appendChatLog(const GbkText& entry) = 0;
    // Writes the customer pane (its text-changed handling runs inside).
    virtual void setCustomerOriginal(const GbkText& message) = 0;
    // Shows and activates the window (a minimised window stays minimised).
    virtual void makeWindowVisible() = 0;
    // Shows and activates the window, restoring a minimised one.
    virtual void showWindowNormal() = 0;
};

// Plays a sound file once in the background; a new sound cuts the old one.
// A missing or unplayable file plays nothing and reports nothing.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const GbkText& file) = 0;
};

// The modal "信息：" box; returns when the operator dismissed it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const GbkText& text) = 0;
};

// The account page, the start of polling and the page switch: what a lookup
// changes in the window (UI thread).
class AccountPage {
public:
    virtual ~AccountPage() = default;
    virtual GbkText accountText() = 0;
    virtual void setAccountText(const GbkText& text) = 0;
    virtual void setWebLinkText(const GbkText& text) = 0;
    virtual void setAccountNoteText(const GbkText& text) = 0;
    virtual void setLineStatusText(const GbkText& text) = 0;
    // Polling starts once `milliseconds` have passed.
    virtual void startPollingAfter(int milliseconds) = 0;
    virtual void selectPage(int page) = 0;
};

// The send controls (UI thread).
class ReplyForm {
public:
    virtual ~ReplyForm() = default;
    virtual bool sendOriginalSelected() = 0;
    virtual bool sendTranslationSelected() = 0;
    virtual GbkText inputText() = 0;
    virtual GbkText myTranslationText() = 0;
    virtual void setInputText(const GbkText& text) = 0;
};

} // namespace liaison
