// Makes the tone files of the sound tests as mp3 (LAME): "Sound_<Hz>s.mp3", one steady tone of
// one second per frequency, and "2sec.mp3", the four tones of the one-tap check in a row.
//   kv_make_tones <output folder>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kAmplitude = 0.5;  // -6 dBFS: room for the encoder's overshoot
constexpr double kFade = 0.01;      // seconds of fade at each end, so a tone starts without a click

// Every frequency a sound test plays: the strict and one-tap tones and the sound operator's list.
std::vector<int> toneFrequencies() {
    std::vector<int> out = {300, 12000};
    for (int hz = 1000; hz <= 9000; hz += 500) out.push_back(hz);
    return out;
}

void addTone(std::vector<float>& pcm, int hz, double seconds) {
    const auto n = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double envelope = 1;
        const double edge = std::min(t, seconds - t);
        if (edge < kFade) envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / kFade);
        pcm.push_back(
            static_cast<float>(kAmplitude * envelope * std::sin(2 * std::numbers::pi * hz * t)));
    }
}

struct LameCloser {
    void operator()(lame_global_flags* gf) const { lame_close(gf); }
};

bool writeMp3(const std::filesystem::path& path, const std::vector<float>& pcm) {
    std::unique_ptr<lame_global_flags, LameCloser> gf(lame_init());
    if (!gf) return false;
    lame_set_in_samplerate(gf.get(), kRate);
    lame_set_out_samplerate(gf.get(), kRate);
    lame_set_num_channels(gf.get(), 1);
    lame_set_mode(gf.get(), MONO);
    lame_set_brate(gf.get(), 128);
    lame_set_quality(gf.get(), 2);
    lame_set_bWriteVbrTag(gf.get(), 1);  // the tag lets the decoder drop the encoder's delay
    if (lame_init_params(gf.get()) < 0) return false;

    std::vector<unsigned char> mp3(pcm.size() * 5 / 4 + 7200 + 16384);
    int used = lame_encode_buffer_ieee_float(gf.get(), pcm.data(), pcm.data(),
                                             static_cast<int>(pcm.size()), mp3.data(),
                                             static_cast<int>(mp3.size()));
    if (used < 0) return false;
    int tail = lame_encode_flush(gf.get(), mp3.data() + used, static_cast<int>(mp3.size()) - used);
    if (tail < 0) return false;
    mp3.resize(static_cast<size_t>(used + tail));
    // The first frame was kept free for the tag.
    std::vector<unsigned char> tag(4096);
    size_t tagSize = lame_get_lametag_frame(gf.get(), tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= mp3.size()) std::copy_n(tag.begin(), tagSize, mp3.begin());

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_make_tones <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (int hz : toneFrequencies()) {
        std::vector<float> pcm;
        addTone(pcm, hz, 1.0);
        auto path = dir / ("Sound_" + std::to_string(hz) + "s.mp3");
        if (!writeMp3(path, pcm)) {
            std::fprintf(stderr, "kv_make_tones: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::vector<float> sequence;
    for (int hz : {300, 2000, 8000, 12000}) addTone(sequence, hz, 0.5);
    if (!writeMp3(dir / "2sec.mp3", sequence)) {
        std::fprintf(stderr, "kv_make_tones: cannot write 2sec.mp3\n");
        return 1;
    }
    std::ofstream(dir / ".tones") << "made by kv_make_tones\n";
    return 0;
}
