// The chat sound player against a private, silent sound server when one can
// be started, and without any sound server otherwise.

#include "app/media/mp3_decode.h"
#include "app/media/sound_player_qt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <thread>

namespace {

using liaison::GbkText;
using liaison::QtSoundPlayer;

// A pulseaudio with one null sink on a private socket, started before the
// first use of Qt's audio devices so that they find it.
class SilentSoundServer {
public:
    // One server for the whole test program, started on the first call; later calls get the same
    // one.
    static SilentSoundServer& instance()
    {
        static SilentSoundServer server;
        return server;
    }
    bool available() const { return m_available; }

    ~SilentSoundServer()
    {
        // Killed only while still running: a server that failed to start or already ended has
        // nothing to stop.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    SilentSoundServer()
    {
        // Any failure below returns early with m_available false, and the tests that need a sound
        // server then skip.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !m_dir.isValid())
            return;
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A private runtime folder, so this server does not meet a session server of the user.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -n skips the default configuration; the server stays in the foreground, never exits when
        // idle, writes no pid file, and loads only a null sink and a Unix socket that takes
        // clients without authentication.
        m_process.start(program,
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=liaison_null"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        if (!m_process.waitForStarted(3000))
            return;
        QElapsedTimer clock;
        clock.start();
        // The socket appears once the server listens; polled every 20 ms for up to 5 s, and given
        // up early if the server process has ended.
        while (!QFile::exists(socket) && clock.elapsed() < 5000 && m_process.state() == QProcess::Running)
            QTest::qWait(20);
        if (!QFile::exists(socket))
            return;
        // Set in this process's environment so the audio clients created later connect to this
        // server.
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toLocal8Bit());
        m_available = true;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_available = false;
};

QString asset(const char* name)
{
    return QStringLiteral(LIAISON_ASSETS_DIR "/") + QString::fromUtf8(name);
}

// The player reads relative names from the current directory, the program's.
class SoundPlayerTest : public ::testing::Test {
protected:
    // Run before the first test so the server exists, and PULSE_SERVER is set, before Qt opens any
    // audio device.
    static void SetUpTestSuite() { SilentSoundServer::instance(); }

    void SetUp() override
    {
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // Relative names: these land in the temporary directory just made current.
        QFile::copy(asset("chat.mp3"), QStringLiteral("chat.mp3"));
        QFile::copy(asset("chat2.mp3"), QStringLiteral("chat2.mp3"));
        writeFile("garbage.mp3", QByteArray("ID3 but nothing after it, really \xff\xfb").repeated(200));
        writeFile("empty.mp3", QByteArray());
        QFile real(asset("chat.mp3"));
        ASSERT_TRUE(real.open(QIODevice::ReadOnly));
        // The first 700 bytes of a real sound: a file cut short that still starts with decodable
        // data.
        writeFile("truncated.mp3", real.read(700));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    // An ASSERT here ends only this helper; the result of write is not checked.
    static void writeFile(const char* name, const QByteArray& bytes)
    {
        QFile f(QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static bool server() { return SilentSoundServer::instance().available(); }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(SoundPlayerTest, OurSoundsDecodeShortAndDistinct)
{
    const liaison::DecodedSound customer = liaison::decodeMp3File("chat.mp3");
    const liaison::DecodedSound operatorSound = liaison::decodeMp3File("chat2.mp3");
    for (const auto* s : {&customer, &operatorSound}) {
        ASSERT_FALSE(s->empty());
        // pcm.size() over 2 × channels × rate: a size of 88200 in stereo at 44100 Hz gives 88200 /
        // (2 × 2 × 44100) = 0.5 s, inside the 0.2 to 1.0 s bounds.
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
    QtSoundPlayer player;
    QSignalSpy started(&player, &QtSoundPlayer::started);
    // The last name points into a folder that does not exist.
    for (const char* name : {"missing.mp3", "garbage.mp3", "empty.mp3", "", "no/such/dir/chat.mp3"}) {
        player.play(GbkText(name));
        QTest::qWait(100);
        EXPECT_FALSE(player.isPlaying()) << name;
    }
    EXPECT_EQ(started.count(), 0);
}

TEST_F(SoundPlayerTest, PlaysARealFileFromAnotherThreadWithoutWaiting)
{
    if (!server())
        GTEST_SKIP() << "no pulseaudio to play into";
    QtSoundPlayer player;
    QSignalSpy started(&player, &QtSoundPlayer::started);
    // The poll worker calls play(); it must return before the UI thread has
    // even looked at the request.
    std::thread worker([&] { player.play(GbkText("chat.mp3")); });
    worker.join();
    // Still zero after the worker has returned: the start is carried out later, when the main
    // thread's event loop runs inside started.wait.
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(started.wait(5000));
    EXPECT_TRUE(player.isPlaying());
    // Once played to the end the device is given back.
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms until playback ends, for up to 5 s.
    while (player.isPlaying() && clock.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundPlayerTest, ANewSoundCutsTheOldOne)
{
    if (!server())
        GTEST_SKIP() << "no pulseaudio to play into";
    QtSoundPlayer player;
    QSignalSpy started(&player, &QtSoundPlayer::started);
    player.play(GbkText("chat2.mp3"));
    ASSERT_TRUE(started.wait(5000));
    player.play(GbkText("chat.mp3"));
    // A second started signal shows the new sound began while the first could still have been
    // playing.
    EXPECT_TRUE(started.wait(5000));
    EXPECT_TRUE(player.isPlaying());

    // An unplayable file also stops what is playing.
    player.play(GbkText("garbage.mp3"));
    QTest::qWait(100);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundPlayerTest, FindsRelativeNamesInItsSoundFolder)
{
    if (!server())
        GTEST_SKIP() << "no pulseaudio to play into";
    // An installed copy: the sounds sit in the program's folder, not in the
    // working folder (the current directory) that has none.
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    // The sound folder given here holds the copied sounds; the current directory is switched away
    // only after construction.
    QtSoundPlayer player(m_dir.path().toStdString());
    QDir::setCurrent(working.path());
    QSignalSpy started(&player, &QtSoundPlayer::started);
    player.play(GbkText("chat.mp3"));
    EXPECT_TRUE(started.wait(5000));
    player.play(GbkText("missing.mp3"));
    QTest::qWait(100);
    // A name absent from the sound folder leaves the player not playing.
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundPlayerTest, DestroyedWhilePlaying)
{
    auto player = std::make_unique<QtSoundPlayer>();
    player->play(GbkText("chat.mp3"));
    // Long enough for playback to begin when a server is there; without one the player is
    // destroyed almost at once.
    QTest::qWait(server() ? 200 : 50);
    player.reset();
    // Runs the event loop after destruction; the test passes when this completes without a crash.
    QTest::qWait(50);
    SUCCEED();
}

} // namespace
