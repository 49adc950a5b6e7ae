#include "app/media/mp3_decode.h"

#include <mpg123.h>

#include <memory>
#include <mutex>

namespace liaison {
namespace {

// A notification sound is short; this bounds the memory a strange file takes.
constexpr qsizetype kMaxPcmBytes = 48000LL * 2 * 2 * 180;

struct HandleCloser {
    void operator()(mpg123_handle* h) const
    {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

} // namespace

DecodedSound decodeMp3File(const std::string& nativePath)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> h(mpg123_new(nullptr, &err));
    if (!h || err != MPG123_OK)
        return {};
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open(h.get(), nativePath.c_str()) != MPG123_OK)
        return {};

    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
        return {};
    // Fix the output to the stream's own rate and layout, 16-bit signed.
    mpg123_format_none(h.get());
    if (mpg123_format(h.get(), rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK)
        return {};

    DecodedSound sound;
    sound.sampleRate = static_cast<int>(rate);
    sound.channels = channels;
    unsigned char chunk[16384];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h.get(), chunk, sizeof chunk, &done);
        sound.pcm.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(done));
        if (rc == MPG123_DONE || sound.pcm.size() >= kMaxPcmBytes)
            break;
        if (rc == MPG123_NEW_FORMAT)
            continue;
        if (rc != MPG123_OK)
            break; // keep what decoded cleanly before the damage
    }
    return sound;
}

} // namespace liaison
