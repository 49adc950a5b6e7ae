#include "app/media/sound_output_qt.h"

#include "app/media/mp3_decode.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace liaison {

QtSoundOutput::QtSoundOutput() = default;

QtSoundOutput::~QtSoundOutput()
{
    stopCurrent();
}

bool QtSoundOutput::isPlaying() const
{
    return m_sink && m_sink->state() == QAudio::ActiveState;
}

void QtSoundOutput::stopCurrent()
{
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
    }
    m_sink.reset();
    m_buffer.reset();
}

void QtSoundOutput::playFile(const std::string& nativePath)
{
    // A new sound cuts the old one, also when the new one cannot be played.
    stopCurrent();
    if (nativePath.empty())
        return;
    DecodedSound sound = decodeMp3File(nativePath);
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
            if (m_started)
                m_started();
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
