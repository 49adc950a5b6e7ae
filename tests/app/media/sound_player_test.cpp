// The chat sound player against a private, silent sound server when one can
// be started, and without any sound server otherwise.

#include "app/media/mp3_decode.h"
#include "app/media/sound_player_qt.h"
#include "text/diagnostic_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

using liaison::GbkText;
using liaison::QtSoundPlayer;

// The module the program opens at its first sound, as built.
const std::string kModule = LIAISON_SOUND_MODULE;

// A pulseaudio with one null sink on a private socket, started before the
// first use of Qt's audio devices so that they find it. It gets no session
// bus: with one (or with a display to start one on) it claims a well-known
// name, and a second test program's server, started at the same time, finds
// the name taken and exits.
class SilentSoundServer {
public:
    static SilentSoundServer& instance()
    {
        static SilentSoundServer server;
        return server;
    }
    bool available() const { return m_reason.isEmpty(); }
    // Why there is no server, with what it said.
    const QString& reason() const { return m_reason; }
    // The sound streams playing into the server now, or -1 if it cannot say.
    int playingStreams() const
    {
        QProcess pactl;
        pactl.start(
            QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
            return -1;
        return int(pactl.readAllStandardOutput().count('\n'));
    }

    ~SilentSoundServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    SilentSoundServer() { m_reason = start(); }

    QString start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return QStringLiteral("pulseaudio is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder: ") + m_dir.errorString();
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program,
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=liaison_null"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        if (!m_process.waitForStarted(3000))
            return QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toLocal8Bit());
        // The socket appears before the server has finished starting (and
        // stays when it gives up): ready means it answers.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && m_process.state() == QProcess::Running) {
            if (QFile::exists(socket) && playingStreams() >= 0)
                return {};
            QTest::qWait(50);
        }
        const QString said = QString::fromLocal8Bit(m_process.readAll()).trimmed();
        return (m_process.state() == QProcess::Running ? QStringLiteral("pulseaudio did not answer within 5 s")
                                                       : QStringLiteral("pulseaudio exited"))
            + QStringLiteral(", saying:\n") + said;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_reason;
};

QString asset(const char* name)
{
    return QStringLiteral(LIAISON_ASSETS_DIR "/") + QString::fromUtf8(name);
}

// The player reads relative names from the current directory, the program's.
class SoundPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SilentSoundServer::instance(); }

    void SetUp() override
    {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        QFile::copy(asset("chat.mp3"), QStringLiteral("chat.mp3"));
        QFile::copy(asset("chat2.mp3"), QStringLiteral("chat2.mp3"));
        writeFile("garbage.mp3", QByteArray("ID3 but nothing after it, really \xff\xfb").repeated(200));
        writeFile("empty.mp3", QByteArray());
        QFile real(asset("chat.mp3"));
        ASSERT_TRUE(real.open(QIODevice::ReadOnly));
        writeFile("truncated.mp3", real.read(700));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    static void writeFile(const char* name, const QByteArray& bytes)
    {
        QFile f(QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static bool server() { return SilentSoundServer::instance().available(); }

    // A test that plays into the server: without one it is skipped on a
    // developer's machine, and fails in CI, where playing must be checked.
    static bool serverOrSkip()
    {
        if (server())
            return true;
        const std::string reason = SilentSoundServer::instance().reason().toStdString();
        if (qgetenv("CI") == "true")
            ADD_FAILURE() << "no pulseaudio to play into: " << reason;
        else
            std::cerr << "no pulseaudio to play into: " << reason << '\n';
        return false;
    }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(SoundPlayerTest, OurSoundsDecodeShortAndDistinct)
{
    const liaison::DecodedSound customer = liaison::decodeMp3File("chat.mp3");
    const liaison::DecodedSound operatorSound = liaison::decodeMp3File("chat2.mp3");
    for (const auto* s : {&customer, &operatorSound}) {
        ASSERT_FALSE(s->empty());
        const double seconds = double(s->pcm.size()) / (2.0 * s->channels * s->sampleRate);
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, 1.0);
    }
    EXPECT_NE(customer.pcm, operatorSound.pcm);
}

TEST_F(SoundPlayerTest, UnplayableFilesDecodeToNothing)
{
    for (const char* name : {"missing.mp3", "garbage.mp3", "empty.mp3", ""})
        EXPECT_TRUE(liaison::decodeMp3File(name).empty()) << name;
    // A file cut short keeps what decoded before the cut.
    EXPECT_FALSE(liaison::decodeMp3File("truncated.mp3").empty());
}

TEST_F(SoundPlayerTest, UnplayableFilesPlayNothing)
{
    QtSoundPlayer player({}, kModule);
    QSignalSpy started(&player, &QtSoundPlayer::started);
    for (const char* name : {"missing.mp3", "garbage.mp3", "empty.mp3", "", "no/such/dir/chat.mp3"}) {
        player.play(GbkText(name));
        QTest::qWait(100);
        EXPECT_FALSE(player.isPlaying()) << name;
    }
    EXPECT_EQ(started.count(), 0);
}

TEST_F(SoundPlayerTest, PlaysARealFileFromAnotherThreadWithoutWaiting)
{
    if (!serverOrSkip())
        GTEST_SKIP();
    QtSoundPlayer player({}, kModule);
    QSignalSpy started(&player, &QtSoundPlayer::started);
    // The poll worker calls play(); it must return before the UI thread has
    // even looked at the request.
    std::thread worker([&] { player.play(GbkText("chat.mp3")); });
    worker.join();
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(started.wait(5000));
    EXPECT_TRUE(player.isPlaying());
    // Once played to the end the device is given back.
    QElapsedTimer clock;
    clock.start();
    while (player.isPlaying() && clock.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundPlayerTest, ANewSoundCutsTheOldOne)
{
    if (!serverOrSkip())
        GTEST_SKIP();
    QtSoundPlayer player({}, kModule);
    QSignalSpy started(&player, &QtSoundPlayer::started);
    player.play(GbkText("chat2.mp3"));
    ASSERT_TRUE(started.wait(5000));
    player.play(GbkText("chat.mp3"));
    EXPECT_TRUE(started.wait(5000));
    EXPECT_TRUE(player.isPlaying());

    // An unplayable file also stops what is playing.
    player.play(GbkText("garbage.mp3"));
    QTest::qWait(100);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundPlayerTest, FindsRelativeNamesInItsSoundFolder)
{
    if (!serverOrSkip())
        GTEST_SKIP();
    // An installed copy: the sounds sit in the program's folder, not in the
    // working folder (the current directory) that has none.
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    QtSoundPlayer player(m_dir.path().toStdString(), kModule);
    QDir::setCurrent(working.path());
    QSignalSpy started(&player, &QtSoundPlayer::started);
    player.play(GbkText("chat.mp3"));
    EXPECT_TRUE(started.wait(5000));
    player.play(GbkText("missing.mp3"));
    QTest::qWait(100);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundPlayerTest, DestroyedWhilePlayingGivesTheDeviceBack)
{
    if (!serverOrSkip())
        GTEST_SKIP();
    const SilentSoundServer& sound = SilentSoundServer::instance();
    ASSERT_EQ(sound.playingStreams(), 0);
    auto player = std::make_unique<QtSoundPlayer>(std::string(), kModule);
    QSignalSpy started(player.get(), &QtSoundPlayer::started);
    player->play(GbkText("chat.mp3"));
    ASSERT_TRUE(started.wait(5000));
    EXPECT_EQ(sound.playingStreams(), 1);

    player.reset();
    // A sink left behind would hold its stream open even after the sound
    // played out, so waiting past the sound's end does not hide one.
    QElapsedTimer clock;
    clock.start();
    while (sound.playingStreams() != 0 && clock.elapsed() < 2000)
        QTest::qWait(20);
    EXPECT_EQ(sound.playingStreams(), 0);
}

TEST_F(SoundPlayerTest, APreloadedModulePlaysAndSoDoesOneStillLoading)
{
    if (!serverOrSkip())
        GTEST_SKIP();
    // The program preloads a moment after its first frame; a sound may come
    // while the module is still being opened on the preloading thread.
    for (bool waitForLoad : {true, false}) {
        QtSoundPlayer player({}, kModule);
        QSignalSpy started(&player, &QtSoundPlayer::started);
        player.preload();
        if (waitForLoad)
            QTest::qWait(500);
        player.play(GbkText("chat.mp3"));
        EXPECT_TRUE(started.wait(5000)) << waitForLoad;
        player.preload(); // loaded already: nothing more happens
        EXPECT_EQ(started.count(), 1) << waitForLoad;
    }
}

TEST_F(SoundPlayerTest, WithoutItsModuleThePlayerIsSilentAndSaysWhy)
{
    liaison::diag::openFile("sound.log");
    {
        QtSoundPlayer player({}, liaison::soundModuleIn(m_dir.path().toStdString()));
        QSignalSpy started(&player, &QtSoundPlayer::started);
        player.preload();
        QTest::qWait(200);
        for (int i = 0; i < 2; ++i) {
            player.play(GbkText("chat.mp3"));
            QTest::qWait(100);
            EXPECT_FALSE(player.isPlaying());
        }
        EXPECT_EQ(started.count(), 0);
    }
    liaison::diag::closeFile();
    QFile log(QStringLiteral("sound.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Said once, naming the file that is missing.
    EXPECT_EQ(text.count(QStringLiteral("the chat sounds are off")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("liaison-sound.so"))) << text.toStdString();
}

} // namespace
