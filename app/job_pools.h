#pragma once
// The program's thread pools, one per kind of job so that none waits
// behind another kind: a send never queues behind a memory write or a
// 常用语 翻译. UI thread only.
//
// At shutdown the owner cancels what it can, then gives the jobs one grace
// period together. A job still running after it is stuck in the file system
// (a hung network mount): its pool is then never destroyed (that would wait
// for the job) and stays reachable until the process ends.

#include <QThreadPool>
#include <memory>

namespace liaison {

class JobPools {
public:
    JobPools();
    ~JobPools();
    JobPools(const JobPools&) = delete;
    JobPools& operator=(const JobPools&) = delete;

    // Sends and account lookups, two at a time.
    QThreadPool& fetches() { return *m_fetches; }
    // The translation memory's files and 客户语言.ini, one at a time.
    QThreadPool& memory() { return *m_memory; }
    // The 常用语 page's 翻译, 常用语.txt and 术语表.txt, one at a time.
    QThreadPool& canned() { return *m_canned; }

    // Waits up to `graceMs` for every pool's jobs; false (said in the log)
    // when one did not end, and from then on. Later calls wait no more.
    bool waitForDone(int graceMs);

private:
    std::unique_ptr<QThreadPool> m_fetches;
    std::unique_ptr<QThreadPool> m_memory;
    std::unique_ptr<QThreadPool> m_canned;
    bool m_leftBehind = false;
};

} // namespace liaison
