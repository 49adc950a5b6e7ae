// The entry point of liaison-sound.so; everything else in it is hidden.

#include "app/media/sound_output_qt.h"

extern "C" __attribute__((visibility("default"))) liaison::SoundOutput* liaison_create_sound_output()
{
    return new liaison::QtSoundOutput();
}
