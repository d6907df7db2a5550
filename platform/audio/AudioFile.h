#pragma once
// Decoded sound: the samples of an mp3 file (libmpg123), as floats per channel.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace audio {

struct Pcm {
    double sampleRate = 0;
    // One list per channel (one or two), all of the same length, in -1 ... 1.
    std::vector<std::vector<float>> channels;
    size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
    double duration() const {
        return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0;
    }
};

// Decodes a whole mp3 file; nullopt (and the reason in `error`) when it cannot be read or decoded.
std::optional<Pcm> decodeMp3(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace audio
