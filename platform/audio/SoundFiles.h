#pragma once
// Sound files already decoded, and their time stretches by rate: a tone is decoded and stretched
// once per environment, however many players play it (a check plays the same few tones again and
// again). Decoded sound is immutable, so every player of a file shares it. A file is known by its
// path, size and modification time: a file written anew is decoded anew.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "audio/AudioFile.h"

namespace audio {

// One decoded sound and the stretches of it made so far.
class DecodedSound {
  public:
    explicit DecodedSound(std::shared_ptr<const Pcm> pcm) : pcm_(std::move(pcm)) {}
    DecodedSound(const DecodedSound&) = delete;
    DecodedSound& operator=(const DecodedSound&) = delete;

    const std::shared_ptr<const Pcm>& pcm() const { return pcm_; }
    // The sound played `rate` times as fast (the sound itself at 1), made once per rate.
    std::shared_ptr<const Pcm> stretched(double rate);

  private:
    const std::shared_ptr<const Pcm> pcm_;
    std::mutex mutex_;
    std::map<double, std::shared_ptr<const Pcm>> stretched_;
};

class SoundFiles {
  public:
    // The current environment's, when one holds it.
    static SoundFiles* current();

    // The decoded sound of the file at `path`; null (and the reason in `error`) when it cannot be
    // read or decoded.
    std::shared_ptr<DecodedSound> open(const std::filesystem::path& path,
                                       std::string* error = nullptr);

  private:
    struct Kept {
        uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<DecodedSound> sound;
    };
    std::mutex mutex_;
    std::map<std::filesystem::path, Kept> files_;
};

}  // namespace audio
