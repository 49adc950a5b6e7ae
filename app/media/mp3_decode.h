#pragma once
// Whole-file MP3 decoding with libmpg123, for the short chat sounds.

#include <QByteArray>
#include <string>

namespace liaison {

struct DecodedSound {
    QByteArray pcm; // interleaved signed 16-bit samples, native byte order
    int sampleRate = 0;
    int channels = 0;
    bool empty() const { return pcm.isEmpty() || sampleRate <= 0 || channels <= 0; }
};

// The decoded sound, or an empty one when the file is missing or holds no
// playable MP3 audio. Sounds longer than a few minutes are cut off there.
DecodedSound decodeMp3File(const std::string& nativePath);

} // namespace liaison
