#pragma once
// The one road off the UI thread and back.
//
// runThenCallback: `work` runs on a thread of `pool`; then `done` runs with
// its result on `context`'s thread (the UI thread for every caller here), as
// a queued call. postTo: only the way back, for threads the program does
// not run from a pool (the translation workers), and for the UI thread's
// own later work (the sound player starts a sound after the current event).
// The poll worker does not use it: it crosses the UI bridge, waiting there,
// for each call into the window, its sounds included.
//
// A call queued for a `context` that is destroyed before it runs is
// dropped. `context` must still exist when the call is queued: its owner
// cancels its jobs and waits for the pool (QThreadPool::waitForDone) before
// it goes.

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <utility>

namespace liaison {

template <typename Call> void postTo(QObject* context, Call call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

template <typename Work, typename Done> void runThenCallback(QThreadPool& pool, QObject* context, Work work, Done done)
{
    pool.start([context, work = std::move(work), done = std::move(done)]() mutable {
        postTo(context, [done = std::move(done), result = work()]() mutable { done(std::move(result)); });
    });
}

} // namespace liaison
