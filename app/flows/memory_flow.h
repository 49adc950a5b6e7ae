#pragma once
// The translation memory as the program runs it: read from its file on a
// worker at start, asked at every change of the input, taught by each
// reply sent with a corrected English, and written back off the UI thread
// a moment after it changes (and at shutdown). Never logs a pair's text.
// UI thread, except the jobs it starts.

#include "storage/translation_memory.h"
#include "translate/local_translation.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QThreadPool;
class QTimer;

namespace liaison {

class MemoryList;

class MemoryFlow : public QObject {
    Q_OBJECT
public:
    using Now = std::function<std::int64_t()>; // seconds since the epoch

    // `path` is the file (UTF-8 name, relative to the working folder);
    // `jobs` runs the reads and writes and outlives the flow; `list`, if
    // any, shows the pairs. `now` defaults to the system clock.
    MemoryFlow(std::string path, QThreadPool& jobs, MemoryList* list, Now now = {});
    ~MemoryFlow() override;

    // Reads the file on a job once `delay` has passed (the window comes
    // first); until it is in, lookups find only what was taught meanwhile
    // and nothing is written.
    void startLoading(int delayMs);
    // For the panes: the remembered English of the input, tagged "记忆".
    std::optional<LocalTranslation> lookup(const GbkText& input);
    // A reply went out as `english`; `written` is what the program had put
    // in the pane for that input. An English the operator changed is
    // remembered; one sent as written adds nothing.
    void onTranslationSent(const GbkText& input, const GbkText& english, const GbkText& written);
    // False when nothing was remembered for the input.
    bool forget(const GbkText& input);
    // Shutdown, once the jobs are done: what is not on disk yet is written
    // here, on the calling thread. Nothing is, when a job of this flow is
    // still running (left behind in a file system that does not answer).
    void flush();

    TranslationMemory& memory() { return m_memory; }
    // The list's changes go through here so they are saved.
    void onListEdited();

private:
    struct LoadSlot;
    void loadOnJob();
    void adoptLoad();
    void changed();
    void saveSoon();
    void saveNow();
    void say(const QString& text);

    std::string m_path;
    QThreadPool& m_jobs;
    MemoryList* m_list;
    Now m_now;
    TranslationMemory m_memory;
    std::shared_ptr<LoadSlot> m_load;
    QTimer* m_saveTimer = nullptr;
    QTimer* m_loadTimer = nullptr;
    bool m_loaded = false;
    // Jobs of this flow started and not yet returned from the file system.
    std::shared_ptr<std::atomic<int>> m_jobsInFlight = std::make_shared<std::atomic<int>>(0);
    bool m_writable = true; // false: an unreadable file could not be set aside
    bool m_saving = false;
    bool m_saidFailure = false;
    std::uint64_t m_savedRevision = 0;
};

} // namespace liaison
