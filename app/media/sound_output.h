#pragma once
// The sound module's side of the chat sounds: one output that plays an MP3
// file. The module (liaison-sound.so beside the program) carries Qt
// Multimedia, the sound server's client and libmpg123, so none of them is
// loaded before the first sound; QtSoundPlayer opens it. UI thread only.

#include <functional>
#include <string>

namespace liaison {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays the file now, cutting what plays; a file that cannot be played
    // or no usable device gives silence and stops the old sound all the same.
    virtual void playFile(const std::string& nativePath) = 0;
    // True while a sound is being played out.
    virtual bool isPlaying() const = 0;
    // Called each time a sound starts on the device.
    virtual void setStartedHandler(std::function<void()> handler) = 0;
};

// The module's one exported function, by this name: a new output, owned by
// the caller. The module stays loaded for the rest of the run.
using CreateSoundOutputFn = SoundOutput* (*)();
inline constexpr const char* kCreateSoundOutputSymbol = "liaison_create_sound_output";
// The module's file name, in the program's folder.
inline constexpr const char* kSoundModuleFileName = "liaison-sound.so";

} // namespace liaison
