#pragma once
// Plays the chat sounds: MP3 decoded with libmpg123, played with QAudioSink
// on the default output. Lives on the UI thread.

#include "relay/relay_ports.h"

#include <QAudio>
#include <QBuffer>
#include <QObject>
#include <memory>
#include <string>

class QAudioSink;

namespace liaison {

class QtSoundPlayer : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    // Relative names are found in `soundFolder`; in the current directory
    // when it is empty.
    explicit QtSoundPlayer(std::string soundFolder = {}, QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    // From any thread, never blocking: the request is queued to this
    // object's thread. A relative path is taken in the sound folder.
    void play(const GbkText& file) override;

    // True while a sound is being played out (tests and diagnostics).
    bool isPlaying() const;

signals:
    // A sound started playing on the output device.
    void started();

private:
    void playNow(const std::string& nativeFile);
    void stopCurrent();

    std::string m_soundFolder;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
};

} // namespace liaison
