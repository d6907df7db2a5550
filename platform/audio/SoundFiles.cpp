/*
 * Two levels of cache: open() finds or decodes a file's sound, and that sound keeps its own
 * stretches, each level under its own mutex.
 */
#include "audio/SoundFiles.h"

#include "audio/TimeStretch.h"
#include "os/EnvironmentSlot.h"

namespace audio {

std::shared_ptr<const Pcm> DecodedSound::stretched(double rate) {
    if (rate == 1.0) return pcm_;
    // Held while stretching too, so a second thread asking for the same rate waits and shares the
    // result.
    std::lock_guard lock(mutex_);
    auto& slot = stretched_[rate];
    if (!slot) slot = std::make_shared<const Pcm>(timeStretch(*pcm_, rate));
    return slot;
}

SoundFiles* SoundFiles::current() {
    using Slot = os::EnvironmentSlot<SoundFiles>;
    return Slot::exists() ? &Slot::current().get() : nullptr;
}

std::shared_ptr<DecodedSound> SoundFiles::open(const std::filesystem::path& path,
                                               std::string* error) {
    std::error_code sizeError, timeError;
    // Read before decoding: if the file is rewritten meanwhile, the entry carries the older size
    // and time, and the next open decodes again.
    const uintmax_t size = std::filesystem::file_size(path, sizeError);
    const auto modified = std::filesystem::last_write_time(path, timeError);
    const bool known = !sizeError && !timeError;
    if (known) {
        std::lock_guard lock(mutex_);
        if (const auto kept = files_.find(path);
            kept != files_.end() && kept->second.size == size && kept->second.modified == modified)
            return kept->second.sound;
    }
    // Decoded outside the lock: two threads asking at once both decode the same samples.
    auto pcm = decodeMp3(path, error);
    if (!pcm) return nullptr;
    auto sound = std::make_shared<DecodedSound>(std::make_shared<const Pcm>(std::move(*pcm)));
    if (known) {
        std::lock_guard lock(mutex_);
        // Replaces an outdated entry; players still holding the old sound keep it alive.
        files_[path] = Kept{size, modified, sound};
    }
    return sound;
}

}  // namespace audio
