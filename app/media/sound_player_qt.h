#pragma once
// Plays the chat sounds through the sound module (app/media/sound_output.h),
// which is opened at the first sound or by preload(), whichever comes
// first: the program starts without Qt Multimedia and the sound server's
// libraries. A module that cannot be opened is said once in the log, and
// the sounds are silent. Lives on the UI thread.

#include "app/platform/background_step.h"
#include "relay/relay_ports.h"

#include <QObject>
#include <memory>
#include <string>

namespace liaison {

class SoundOutput;

class QtSoundPlayer : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    // Relative names are found in `soundFolder`; in the current directory
    // when it is empty. `modulePath` names the sound module's file.
    QtSoundPlayer(std::string soundFolder, std::string modulePath, QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    // From any thread, never blocking: the request is queued to this
    // object's thread. A relative path is taken in the sound folder.
    void play(const GbkText& file) override;

    // Opens the module on a thread of its own and takes it on this thread
    // when done, so the first sound does not wait for the loading. Once.
    void preload();

    // True while a sound is being played out (tests and diagnostics).
    bool isPlaying() const;

signals:
    // A sound started playing on the output device.
    void started();

private:
    bool openModule();

    std::string m_soundFolder;
    std::string m_modulePath;
    std::unique_ptr<SoundOutput> m_output;
    BackgroundStep m_preloader;
    bool m_moduleFailed = false;
};

// The module's path in `programFolder` (the current directory when empty).
std::string soundModuleIn(const std::string& programFolder);

} // namespace liaison
