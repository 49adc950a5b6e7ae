#pragma once
// The window's events that are nobody's flow, in one function, grouped by
// area: showing and hiding, the poll timers, the account page's links and
// the history page. Every flow (app/flows/) connects its own controls.

#include "app/adapters/url_opener.h"

#include <string>

class QObject;

namespace liaison {

class MainWindow;
class MessageSink;
class PollScheduler;

// What those events reach; all outlive `owner`.
struct WindowEvents {
    MessageSink& messages;    // the hide button's message
    UrlOpener openUrl;        // the web link, the maker's page, the chat log folder
    std::string makerPageUrl; // the support link's address
    PollScheduler& scheduler; // each poll timer tick starts a poll
};

// The connections end with `owner`.
void wireEvents(MainWindow& window, QObject& owner, WindowEvents events);

} // namespace liaison
