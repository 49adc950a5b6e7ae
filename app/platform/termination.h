#pragma once
// Requests to end the program that come from outside the window: SIGTERM,
// SIGINT and SIGHUP. They are turned into an ordinary event on the UI thread, so
// the shutdown sequence runs as for any other close.

#include <QObject>
#include <functional>

namespace liaison {

// Calls onRequest on the UI thread for every such request while `context`
// lives.
void watchTerminationRequests(QObject* context, std::function<void()> onRequest);

} // namespace liaison
