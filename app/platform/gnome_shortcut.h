#pragma once
// Adds a custom keyboard shortcut to GNOME's own settings (the list
// "custom-keybindings" of org.gnome.settings-daemon.plugins.media-keys and
// one entry of its relocatable schema ...custom-keybinding per shortcut),
// by running the gsettings command one step after another. Runs on the UI
// thread without waiting: each step is a child process whose end is an
// event. The user's other shortcuts are kept; an entry with the same
// command is taken as ours and not added twice.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;
class QTimer;

namespace liaison {

struct GnomeShortcut {
    QString name;
    QString command; // as GNOME runs it: a program and its arguments, shell-quoted
    QString binding; // e.g. "F2"
};

struct GnomeShortcutResult {
    enum class Outcome {
        Added,         // written under `path`
        AlreadyThere,  // an entry at `path` already runs the command
        SchemaMissing, // GNOME's shortcut settings are not installed here
        ToolMissing,   // no gsettings command
        Failed,        // gsettings said no; `detail` says what
    };
    Outcome outcome = Outcome::Failed;
    QString path;
    QString detail;
};

// The command line that runs `program` with `--toggle`, quoted so that a
// folder with spaces or quotes in its name still works.
QString toggleCommandFor(const QString& program);

class GnomeShortcutInstaller : public QObject {
    Q_OBJECT
public:
    // `gsettings`: the command to run (found on the PATH).
    explicit GnomeShortcutInstaller(QString gsettings = QStringLiteral("gsettings"), QObject* parent = nullptr);
    ~GnomeShortcutInstaller() override;

    // Starts adding; finished() tells the end, possibly before add()
    // returns. False (nothing started) while an earlier add still runs.
    bool add(const GnomeShortcut& shortcut);
    bool busy() const { return m_running; }

signals:
    void finished(const GnomeShortcutResult& result);

private:
    struct Step {
        int exitCode = -1;
        bool started = false;
        QString out;
        QString error; // first line of standard error
    };
    void run(const QStringList& arguments, std::function<void(const Step&)> next);
    void onListRead(const Step& step);
    void checkEntry(int index);
    void writeEntry();
    void writeNext();
    void finish(GnomeShortcutResult result);
    void fail(const Step& step);

    QString m_gsettings;
    GnomeShortcut m_shortcut;
    QStringList m_paths;         // the list as read
    QList<QStringList> m_writes; // what is left to write
    QString m_addedPath;
    QProcess* m_process = nullptr; // the step running now
    bool m_running = false;
    bool m_timedOut = false;
    QTimer* m_timeout = nullptr;
    std::function<void(const Step&)> m_next;
};

} // namespace liaison
