// GNOME's custom shortcut for F2, written through the real gsettings
// command into a private keyfile (GSETTINGS_BACKEND=keyfile under a
// temporary XDG_CONFIG_HOME), so nothing reaches the user's settings.

#include "app/platform/gnome_shortcut.h"
#include "app/platform/gsettings_text.h"
#include "app/window/desktop_notice_row.h"
#include "program_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

using namespace liaison;
using namespace liaison::test;

namespace {

const QString kSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kEntrySchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:");
// %1 is the entry's index, giving custom0, custom1 and so on. The entry schema ends in a colon so
// that the path can be appended to it.
const QString kEntryPath = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom%1/");

// Environment variables set for one test and put back after it.
class ScopedEnvironment {
public:
    // Each variable gets back the value it had before the first set, or is unset if it had none.
    ~ScopedEnvironment()
    {
        for (const auto& [name, old] : m_old) {
            if (old)
                qputenv(name.c_str(), *old);
            else
                qunsetenv(name.c_str());
        }
    }
    void set(const char* name, const QByteArray& value)
    {
        // Only the first set of a name records the old value. For example, if PATH is set twice,
        // the value restored is the one from before the test.
        if (!m_old.count(name))
            m_old[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        qputenv(name, value);
    }

private:
    std::map<std::string, std::optional<QByteArray>> m_old;
};

class GnomeShortcutTest : public ProgramTest {
protected:
    // Set before any program or gsettings run, so both read and write the keyfile in the temporary
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        environment.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        environment.set("GSETTINGS_BACKEND", "keyfile");
    }
    // Resetting the program here means it ends while the temporary folder and the test's
    // environment are still in place. Otherwise the members, which are destroyed first, would
    // restore them underneath it.
    void TearDown() override { program.reset(); }

    // gsettings as a user would run it; the test fails if it does.
    QString gsettings(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("gsettings"), arguments);
        // A timeout or non-zero exit is recorded as a failure, but the output is still returned.
        EXPECT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    QStringList shortcutList()
    {
        // Unparseable output records a failure and yields an empty list.
        const auto list = parseGVariantStringList(
            gsettings({QStringLiteral("get"), kSchema, QStringLiteral("custom-keybindings")}).toStdString());
        EXPECT_TRUE(list);
        QStringList out;
        for (const std::string& path : list.value_or(std::vector<std::string>{}))
            out.append(QString::fromStdString(path));
        return out;
    }
    QString entryValue(const QString& path, const char* key)
    {
        const auto value = parseGVariantString(
            gsettings({QStringLiteral("get"), kEntrySchema + path, QString::fromLatin1(key)}).toStdString());
        EXPECT_TRUE(value);
        return QString::fromStdString(value.value_or(""));
    }
    void writeEntry(const QString& path, const QString& name, const QString& command, const QString& binding)
    {
        // Each value is written as a quoted GVariant string, so spaces and quotes in the command
        // survive intact.
        gsettings({QStringLiteral("set"), kEntrySchema + path, QStringLiteral("name"),
            QString::fromStdString(gvariantString(name.toStdString()))});
        gsettings({QStringLiteral("set"), kEntrySchema + path, QStringLiteral("command"),
            QString::fromStdString(gvariantString(command.toStdString()))});
        gsettings({QStringLiteral("set"), kEntrySchema + path, QStringLiteral("binding"),
            QString::fromStdString(gvariantString(binding.toStdString()))});
    }
    void writeList(const QStringList& paths)
    {
        std::vector<std::string> list;
        for (const QString& path : paths)
            list.push_back(path.toStdString());
        gsettings({QStringLiteral("set"), kSchema, QStringLiteral("custom-keybindings"),
            QString::fromStdString(gvariantStringList(list))});
    }

    // The program on GNOME under Wayland with no portal on the bus: the
    // account page offers the button.
    DesktopNoticeRow& startWithButton()
    {
        // Wayland with Xwayland on GNOME, with the hotkey on and no portal on the bus, so the
        // notice row ends up offering the add button.
        ProgramHooks h = hooks();
        h.hotKey = true;
        h.session = session(true, true, "GNOME");
        program = std::make_unique<Program>(h);
        EXPECT_TRUE(program->start());
        DesktopNoticeRow& row = *controls().desktopNoticeRow;
        // The button appears only once the row has settled, so the test waits for it.
        EXPECT_TRUE(waitUntil([&] { return row.offersButton(); }));
        return row;
    }
    void clickAdd(DesktopNoticeRow& row, const char* expectedPart)
    {
        auto* button = row.findChild<QPushButton*>(QStringLiteral("addShortcutButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The notice line is given up to 30 seconds to change. The button being enabled again then
        // shows that the add has finished.
        EXPECT_TRUE(waitUntil([&] { return row.notice().contains(QString::fromUtf8(expectedPart)); }, 30000))
            << row.notice().toStdString();
        EXPECT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    }

    QTemporaryDir config;
    ScopedEnvironment environment;
};

TEST_F(GnomeShortcutTest, TheButtonAddsF2OnceAndKeepsTheUsersShortcuts)
{
    writeEntry(kEntryPath.arg(0), QStringLiteral("终端"), QStringLiteral("gnome-terminal"), QStringLiteral("<Super>t"));
    writeEntry(kEntryPath.arg(1), QStringLiteral("echo"), QStringLiteral("sh -c 'echo \"hi\"'"),
        QStringLiteral("<Ctrl><Alt>e"));
    // custom0 and custom1 are already in use, so ours is expected to take custom2.
    writeList({kEntryPath.arg(0), kEntryPath.arg(1)});

    DesktopNoticeRow& row = startWithButton();
    clickAdd(row, "已添加");
    const QString ours = kEntryPath.arg(2);
    EXPECT_EQ(shortcutList(), (QStringList{kEntryPath.arg(0), kEntryPath.arg(1), ours}));
    // The command must be toggleCommandFor the running executable, which here is the test binary
    // itself.
    EXPECT_EQ(entryValue(ours, "command"), toggleCommandFor(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(entryValue(ours, "binding"), QStringLiteral("F2"));
    EXPECT_FALSE(entryValue(ours, "name").isEmpty());
    // Both user entries keep their commands and bindings, including the quoted one.
    EXPECT_EQ(entryValue(kEntryPath.arg(0), "command"), QStringLiteral("gnome-terminal"));
    EXPECT_EQ(entryValue(kEntryPath.arg(1), "command"), QStringLiteral("sh -c 'echo \"hi\"'"));
    EXPECT_EQ(entryValue(kEntryPath.arg(1), "binding"), QStringLiteral("<Ctrl><Alt>e"));

    // A second click finds ours and adds nothing.
    clickAdd(row, "已经有了");
    // The second click leaves three entries.
    EXPECT_EQ(shortcutList().size(), 3);
}

TEST_F(GnomeShortcutTest, AFolderWithQuotesAndSpacesSurvivesTheRoundTrip)
{
    // custom0 is free while custom1 is taken: ours fills the gap.
    writeEntry(kEntryPath.arg(1), QStringLiteral("x"), QStringLiteral("xterm"), QStringLiteral("<Super>x"));
    writeList({kEntryPath.arg(1)});

    // The installer is driven directly, without a program, to check what it writes and the path it
    // reports.
    GnomeShortcutInstaller installer;
    QSignalSpy finished(&installer, &GnomeShortcutInstaller::finished);
    const GnomeShortcut shortcut{QStringLiteral("F2"),
        toggleCommandFor(QStringLiteral("/opt/my apps/it's \\ 中文/liaison")), QStringLiteral("F2")};
    // The first add fills the gap at custom0 and reports Added. The second add finds that same
    // entry and reports AlreadyThere.
    for (auto expected : {GnomeShortcutResult::Outcome::Added, GnomeShortcutResult::Outcome::AlreadyThere}) {
        finished.clear();
        ASSERT_TRUE(installer.add(shortcut));
        // A second add while the first is still running is refused.
        EXPECT_FALSE(installer.add(shortcut)); // one at a time
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30000));
        const auto result = finished.at(0).at(0).value<GnomeShortcutResult>();
        EXPECT_EQ(result.outcome, expected);
        EXPECT_EQ(result.path, kEntryPath.arg(0));
    }
    EXPECT_EQ(entryValue(kEntryPath.arg(0), "command"), shortcut.command);
    // The new path is appended to the end of the list, not sorted: custom1 stays first.
    EXPECT_EQ(shortcutList(), (QStringList{kEntryPath.arg(1), kEntryPath.arg(0)}));
}

// What the line says when the shortcut cannot be added: the variable
// points at an empty folder, where neither schemas nor commands are.
struct FailureCase {
    const char* name;
    const char* variable;
    const char* expectedPart;
};

void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class GnomeShortcutFailureTest : public GnomeShortcutTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GnomeShortcutFailureTest, SaysWhyInWords)
{
    // Reached through the named variable and XDG_DATA_HOME, this empty folder provides neither
    // schemas nor a gsettings command.
    QTemporaryDir empty;
    DesktopNoticeRow& line = startWithButton();
    // The variable is changed only after the program has started, so only the click's gsettings
    // run sees the empty folder.
    environment.set(GetParam().variable, QFile::encodeName(empty.path()));
    // XDG_DATA_HOME is emptied as well, so schemas cannot be found in the user's data folder
    // either.
    environment.set("XDG_DATA_HOME", QFile::encodeName(empty.path()));
    clickAdd(line, GetParam().expectedPart);
    EXPECT_TRUE(line.notice().startsWith(QStringLiteral("未能添加快捷键")));
    // After a failure the button stays offered.
    EXPECT_TRUE(line.offersButton()); // to try again once it is fixed
}

// An empty XDG_DATA_DIRS hides the schema, and an empty PATH hides the gsettings command. Each
// case checks for its own part of the message.
INSTANTIATE_TEST_SUITE_P(Gnome, GnomeShortcutFailureTest,
    ::testing::Values(FailureCase{"SchemaNotInstalled", "XDG_DATA_DIRS", "没有 GNOME 的快捷键设置"},
        FailureCase{"NoGsettingsCommand", "PATH", "找不到 gsettings"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
