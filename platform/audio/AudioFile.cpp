/*
 * Turns an mp3 file into per-channel float samples in one pass through libmpg123. The decoder is
 * opened, its format is read and pinned, and then blocks of interleaved samples are split into the
 * channel lists until the decoder reports the end. Failures leave through failWith, so a caller
 * gets either a whole sound or nullopt with a reason, not a partial sound.
 */
#include "audio/AudioFile.h"

#include <mpg123.h>

#include <memory>

namespace audio {

namespace {

struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleCloser>;

// A longer file is not a sound effect; refusing it keeps a bad file from filling memory.
constexpr size_t kMaxFrames = 48000 * 60 * 10;

std::optional<Pcm> failWith(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
}

}  // namespace

std::optional<Pcm> decodeMp3(const std::filesystem::path& path, std::string* error) {
    int status = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &status));
    if (!handle) return failWith(error, "the mp3 decoder cannot start");
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK)
        return failWith(error, "cannot open " + path.string());
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels < 1 || channels > 2)
        return failWith(error, path.string() + " is not an mp3 file");
    if (encoding != MPG123_ENC_FLOAT_32)
        return failWith(error, "the mp3 decoder cannot give floats");
    // The format stays as it is for the whole file.
    mpg123_format_none(handle.get());
    mpg123_format(handle.get(), rate, channels, encoding);

    Pcm pcm;
    pcm.sampleRate = static_cast<double>(rate);
    pcm.channels.resize(static_cast<size_t>(channels));
    std::vector<float> block(4096 * static_cast<size_t>(channels));
    for (;;) {
        size_t done = 0;
        int rc = mpg123_read(handle.get(), block.data(), block.size() * sizeof(float), &done);
        // The samples are taken before `rc` is looked at, since the read that reports the end can
        // still carry some. A stereo block holds 8192 floats, so a full one of 32768 bytes gives
        // 32768 / 4 / 2 = 4096 frames.
        size_t frames = done / sizeof(float) / static_cast<size_t>(channels);
        for (size_t i = 0; i < frames; ++i) {
            for (size_t c = 0; c < pcm.channels.size(); ++c)
                pcm.channels[c].push_back(block[i * pcm.channels.size() + c]);
        }
        // Checked after each block, so the lists pass the limit by at most one block before the
        // file is refused.
        if (pcm.frames() > kMaxFrames) return failWith(error, path.string() + " is too long");
        if (rc == MPG123_DONE) break;
        if (rc == MPG123_NEW_FORMAT) continue;
        if (rc != MPG123_OK) return failWith(error, path.string() + " cannot be decoded");
    }
    if (pcm.frames() == 0) return failWith(error, path.string() + " has no sound");
    return pcm;
}

}  // namespace audio
