#pragma once
// The sound output of the module: MP3 decoded with libmpg123, played with
// QAudioSink on the default output. UI thread.

#include "app/media/sound_output.h"

#include <QBuffer>
#include <QObject>
#include <memory>

class QAudioSink;

namespace liaison {

class QtSoundOutput : public QObject, public SoundOutput {
public:
    QtSoundOutput();
    ~QtSoundOutput() override;

    void playFile(const std::string& nativePath) override;
    bool isPlaying() const override;
    void setStartedHandler(std::function<void()> handler) override { m_started = std::move(handler); }

private:
    void stopCurrent();

    std::function<void()> m_started;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
};

} // namespace liaison
