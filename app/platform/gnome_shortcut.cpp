/*
 * Adds the shortcut by chaining gsettings runs, one child process at a time: add() reads the list,
 * checkEntry() reads each listed entry's command, and writeEntry() queues four writes that
 * writeNext() sends in order. run() starts each process, arms the step timer and stores the
 * continuation in m_next; when the process ends, a Step is built and handed to that continuation,
 * which starts the next step. m_process, m_next and m_timeout belong to the one running step, and
 * every path ends in finish(), which clears m_running and emits finished().
 */
#include "app/platform/gnome_shortcut.h"

#include "app/platform/gsettings_text.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <optional>
#include <vector>

namespace liaison {

namespace {

const QString kSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kEntrySchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
const QString kListKey = QStringLiteral("custom-keybindings");
// Filled with an entry number, e.g. arg(0) gives ".../custom-keybindings/custom0/".
const QString kEntryPath = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom%1/");

// gsettings answers at once unless the settings service hangs; a step
// that takes longer than this is given up.
constexpr int kStepTimeoutMs = 15000;

// Characters a shell takes literally; a program made only of these needs no quotes.
bool safeInCommand(QChar c)
{
    static const QString kSafe = QStringLiteral("/._-+,:@%=");
    return c.isLetterOrNumber() || kSafe.contains(c);
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// E.g. "/opt/my app/x" gives "'/opt/my app/x' --toggle", and a quote inside becomes '\'' (close,
// escaped quote, reopen). An empty program counts as unsafe, so it gives "'' --toggle".
QString toggleCommandFor(const QString& program)
{
    bool safe = !program.isEmpty();
    for (QChar c : program)
        safe = safe && safeInCommand(c);
    QString quoted = program;
    if (!safe) {
        // GNOME splits the command as a shell would; inside single quotes
        // only the quote itself needs care.
        quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
        quoted = QStringLiteral("'") + quoted + QStringLiteral("'");
    }
    return quoted + QStringLiteral(" --toggle");
}

GnomeShortcutInstaller::GnomeShortcutInstaller(QString gsettings, QObject* parent)
    : QObject(parent)
    , m_gsettings(std::move(gsettings))
{
    // Sets m_timedOut so that done() reports a time-out rather than a crash for the killed
    // process.
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (m_process) {
            m_timedOut = true;
            m_process->kill(); // ends the step through finished()
        }
    });
}

GnomeShortcutInstaller::~GnomeShortcutInstaller()
{
    if (m_process) {
        // Nothing may call back into a half-destroyed installer.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

bool GnomeShortcutInstaller::add(const GnomeShortcut& shortcut)
{
    // m_running is set before the first step so that a finish() reached during add() clears it
    // again.
    if (m_running)
        return false;
    m_running = true;
    m_shortcut = shortcut;
    m_paths.clear();
    run({QStringLiteral("get"), kSchema, kListKey}, [this](const Step& step) { onListRead(step); });
    return true;
}

// Assumes no step is running: m_process and m_next are overwritten.
void GnomeShortcutInstaller::run(const QStringList& arguments, std::function<void(const Step&)> next)
{
    m_next = std::move(next);
    m_timedOut = false;
    m_process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Errors in English whatever the user's language, values in UTF-8.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    m_process->setProcessEnvironment(environment);
    // m_process is cleared and m_next moved into a local before the continuation runs, so that the
    // continuation can call run() for the next step without clobbering the function it is running
    // in.
    auto done = [this](bool started) {
        m_timeout->stop();
        QProcess* process = m_process;
        m_process = nullptr;
        Step step;
        step.started = started;
        // After a crash or kill, exitCode stays -1, so checks for a nonzero exit treat the step as
        // failed.
        if (started && process->exitStatus() == QProcess::NormalExit)
            step.exitCode = process->exitCode();
        step.out = QString::fromUtf8(process->readAllStandardOutput());
        step.error = QString::fromUtf8(process->readAllStandardError()).trimmed().section(QLatin1Char('\n'), 0, 0);
        if (started && process->exitStatus() != QProcess::NormalExit)
            step.error
                = m_timedOut ? QStringLiteral("gsettings did not finish in time") : QStringLiteral("gsettings crashed");
        process->disconnect(this);
        process->deleteLater();
        auto next = std::move(m_next);
        next(step);
    };
    connect(m_process, &QProcess::finished, this, [done] { done(true); });
    connect(m_process, &QProcess::errorOccurred, this, [this, done](QProcess::ProcessError error) {
        // A program that never started sends no finished().
        if (error == QProcess::FailedToStart && m_process)
            done(false);
    });
    m_timeout->start(kStepTimeoutMs);
    m_process->start(m_gsettings, arguments);
}

// The schema errors are recognised by their English text, which LC_ALL=C.UTF-8 in run() ensures.
void GnomeShortcutInstaller::onListRead(const Step& step)
{
    if (!step.started)
        return finish({GnomeShortcutResult::Outcome::ToolMissing, {}, {}});
    if (step.exitCode != 0) {
        if (step.error.contains(QStringLiteral("No such schema"))
            || step.error.contains(QStringLiteral("No schemas installed")))
            return finish({GnomeShortcutResult::Outcome::SchemaMissing, {}, step.error});
        return fail(step);
    }
    const std::optional<std::vector<std::string>> paths = parseGVariantStringList(step.out.toStdString());
    if (!paths) {
        Step unreadable = step;
        unreadable.error = QStringLiteral("unreadable list of shortcuts");
        return fail(unreadable);
    }
    for (const std::string& path : *paths)
        m_paths.append(fromUtf8(path));
    checkEntry(0);
}

// Walks the entries one process at a time; the first whose command equals ours ends with
// AlreadyThere, and running past the last one (at once for an empty list) goes on to writing.
void GnomeShortcutInstaller::checkEntry(int index)
{
    if (index >= m_paths.size())
        return writeEntry();
    const QString path = m_paths.at(index);
    run({QStringLiteral("get"), kEntrySchema + QLatin1Char(':') + path, QStringLiteral("command")},
        [this, index, path](const Step& step) {
            // An entry that cannot be read (a malformed path) is not ours.
            if (step.exitCode == 0) {
                const std::optional<std::string> command = parseGVariantString(step.out.toStdString());
                if (command && fromUtf8(*command) == m_shortcut.command)
                    return finish({GnomeShortcutResult::Outcome::AlreadyThere, path, {}});
            }
            checkEntry(index + 1);
        });
}

void GnomeShortcutInstaller::writeEntry()
{
    // Takes the lowest free number: with custom0 and custom2 listed, n stops at 1 and the new
    // entry is custom1.
    int n = 0;
    while (m_paths.contains(kEntryPath.arg(n)))
        ++n;
    const QString path = kEntryPath.arg(n);
    const QString entry = kEntrySchema + QLatin1Char(':') + path;
    std::vector<std::string> list;
    for (const QString& existing : m_paths)
        list.push_back(existing.toStdString());
    list.push_back(path.toStdString());

    // The entry first, the list last: GNOME takes up an entry when the
    // list names it, and by then it is whole.
    m_addedPath = path;
    // Each value is written as GVariant text, since gsettings set parses its value that way.
    m_writes = {
        {QStringLiteral("set"), entry, QStringLiteral("name"), fromUtf8(gvariantString(m_shortcut.name.toStdString()))},
        {QStringLiteral("set"), entry, QStringLiteral("command"),
            fromUtf8(gvariantString(m_shortcut.command.toStdString()))},
        {QStringLiteral("set"), entry, QStringLiteral("binding"),
            fromUtf8(gvariantString(m_shortcut.binding.toStdString()))},
        {QStringLiteral("set"), kSchema, kListKey, fromUtf8(gvariantStringList(list))},
    };
    writeNext();
}

void GnomeShortcutInstaller::writeNext()
{
    if (m_writes.isEmpty())
        return finish({GnomeShortcutResult::Outcome::Added, m_addedPath, {}});
    // The list write is queued last, so a failure in any earlier write leaves the list as it was
    // read.
    run(m_writes.takeFirst(), [this](const Step& step) {
        if (!step.started || step.exitCode != 0) {
            m_writes.clear();
            return fail(step);
        }
        writeNext();
    });
}

// A gsettings that would not start counts as a missing tool, not as a refusal.
void GnomeShortcutInstaller::fail(const Step& step)
{
    if (!step.started)
        return finish({GnomeShortcutResult::Outcome::ToolMissing, {}, {}});
    finish({GnomeShortcutResult::Outcome::Failed, {}, step.error});
}

// m_running is cleared before the signal so that a handler of finished() may call add() again.
void GnomeShortcutInstaller::finish(GnomeShortcutResult result)
{
    m_running = false;
    emit finished(result);
}

} // namespace liaison
