#include "app/media/sound_player_qt.h"

#include "app/media/mp3_decode.h"
#include "app/run_then_callback.h"
#include "text/file_ops.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace liaison {

QtSoundPlayer::QtSoundPlayer(std::string soundFolder, QObject* parent)
    : QObject(parent)
    , m_soundFolder(std::move(soundFolder))
{
}

QtSoundPlayer::~QtSoundPlayer()
{
    stopCurrent();
}

void QtSoundPlayer::play(const GbkText& file)
{
    // Resolve the name now: the caller's text may be gone when the queue runs.
    std::string path = nativePath(file);
    if (!path.empty() && path.front() != '/' && !m_soundFolder.empty())
        path = m_soundFolder + "/" + path;
    postTo(this, [this, path = std::move(path)] { playNow(path); });
}

bool QtSoundPlayer::isPlaying() const
{
    return m_sink && m_sink->state() == QAudio::ActiveState;
}

void QtSoundPlayer::stopCurrent()
{
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
    }
    m_sink.reset();
    m_buffer.reset();
}

void QtSoundPlayer::playNow(const std::string& nativeFile)
{
    // A new sound cuts the old one, also when the new one cannot be played.
    stopCurrent();
    if (nativeFile.empty())
        return;
    DecodedSound sound = decodeMp3File(nativeFile);
    if (sound.empty())
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(sound.sampleRate);
    format.setChannelCount(sound.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;

    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(sound.pcm);
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    QAudioSink* sink = m_sink.get();
    connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
        if (state == QAudio::ActiveState) {
            emit started();
        } else if (state == QAudio::IdleState && m_sink.get() == sink) {
            // Played to the end: release the device and the samples later,
            // outside the sink's own signal.
            QMetaObject::invokeMethod(
                this,
                [this, sink] {
                    if (m_sink.get() == sink)
                        stopCurrent();
                },
                Qt::QueuedConnection);
        }
    });
    sink->start(m_buffer.get());
    if (sink->error() != QAudio::NoError)
        stopCurrent(); // no usable device after all: silence, no report
}

} // namespace liaison
