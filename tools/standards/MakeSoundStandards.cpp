// Writes the loudness standards of the strict audio test, one file per device family, so that a
// healthy device sits on them and a worn part falls outside:
//   kv_make_sound_standards <devices folder> <tone files folder> <standards folder>
//
// For each tone, microphone, sound source, channel and volume step, MEAN is the level the strict
// test reads on a healthy device of the family. The tone is what its player sends: the tone file
// decoded and stretched to the test's rate, read by the pitch detector's own analysis (a 2048-point
// FFT without a window at 352,800 samples per second, at the tone's nearest bin) at unit gain;
// the model's path at the system volume and pan scales it, and the test's own reading of a play
// (the most frequent whole dB, truncated) turns the levels into the whole dB it reports. A healthy
// part reads within 0.5 dB of MEAN whenever the play starts. SD is the band a healthy device
// stays within.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "audio/AcousticModel.h"
#include "audio/AudioFile.h"
#include "audio/TimeStretch.h"
#include "hw/Profile.h"
#include "os/Format.h"
#include "os/Value.h"

namespace {

using audio::Input;
using audio::Output;

constexpr double kPlayRate = 2.0;  // the strict test plays its tone files twice as fast
constexpr double kCaptureRate = 352800;
constexpr int kFftSize = 2048;
constexpr double kAnalysisEvery = 3 * 882;  // capture samples from one analysis to the next
constexpr int kPhases = 16;                 // starts of a play tried between two analyses
constexpr double kSd = 3.0;
constexpr int kTones[] = {300, 2000, 8000, 12000};

struct Family {
    const char* file;     // resources/standards/<file>.json
    const char* profile;  // the healthy device that stands for the family
};
constexpr Family kFamilies[] = {{"test_standard_sound_pro_iphone", "iphone-8"},
                                {"test_standard_sound_pro_iphone13", "iphone-15-pro"},
                                {"test_standard_sound_pro_ipad", "ipad-air-wifi"}};

// The levels the detector reads of `pcm`'s first channel as the capture hears it at unit gain, one
// list per start of the sound between two analyses (kPhases of them): analyses of kFftSize capture
// samples (kFftSize * rate / kCaptureRate of the sound's own, which the capture's band-limited
// interpolation carries unchanged) at the bin nearest to `hz`, 10 log10(|X|^2 * 0.5e5) with X
// twice the plain transform, as often as the detector analyses, over the middle half of the sound
// (away from its fades). A low tone spans under two cycles of an analysis, so its level follows
// where the analysis falls on the wave.
std::vector<std::vector<double>> detectorLevels(const audio::Pcm& pcm, double hz) {
    std::vector<std::vector<double>> out;
    if (pcm.channels.empty() || pcm.sampleRate <= 0) return out;
    const std::vector<float>& x = pcm.channels.front();
    const double binHz = std::round(hz * kFftSize / kCaptureRate) * kCaptureRate / kFftSize;
    const auto length = static_cast<size_t>(std::lround(kFftSize * pcm.sampleRate / kCaptureRate));
    const double w = 2 * std::numbers::pi * binHz / pcm.sampleRate;
    const double scale = 2 * kCaptureRate / pcm.sampleRate;  // twice, over the capture's samples
    // The detector takes the first kFftSize samples of every three capture blocks of 2.5 ms.
    const double every = kAnalysisEvery * pcm.sampleRate / kCaptureRate;
    const double first = static_cast<double>(x.size()) / 4,
                 last = static_cast<double>(x.size()) * 3 / 4;
    for (int phase = 0; phase < kPhases; ++phase) {
        std::vector<double>& levels = out.emplace_back();
        for (double at = first + every * phase / kPhases; at + static_cast<double>(length) <= last;
             at += every) {
            const auto from = static_cast<size_t>(std::lround(at));
            double re = 0, im = 0;
            for (size_t n = 0; n < length; ++n) {
                re += x[from + n] * std::cos(w * static_cast<double>(n));
                im -= x[from + n] * std::sin(w * static_cast<double>(n));
            }
            levels.push_back(10 * std::log10(scale * scale * (re * re + im * im) * 0.5 * 100000));
        }
    }
    return out;
}

// The level the strict test reports of a play: the most frequent whole level (truncated), the
// louder one on a tie.
int mainDecibel(const std::vector<double>& levels, double gainDb) {
    std::map<int, int> counts;
    for (double level : levels) ++counts[static_cast<int>(level + gainDb)];
    int main = 0, most = 0;
    for (const auto& [level, count] : counts) {
        if (count >= most) {
            main = level;
            most = count;
        }
    }
    return main;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: kv_make_sound_standards <devices folder> <tone files folder> "
                     "<standards folder>\n");
        return 2;
    }
    const std::filesystem::path devices = argv[1], tones = argv[2], out = argv[3];
    // What the detector reads of each tone as its player sends it, at unit gain.
    std::map<int, std::vector<std::vector<double>>> unitLevels;
    for (int hz : kTones) {
        std::string error;
        const auto pcm = audio::decodeMp3(tones / os::format("Sound_%ds.mp3", hz), &error);
        if (!pcm) {
            std::fprintf(stderr, "kv_make_sound_standards: tone %d Hz: %s\n", hz, error.c_str());
            return 1;
        }
        unitLevels[hz] = detectorLevels(audio::timeStretch(*pcm, kPlayRate), hz);
    }
    for (const Family& family : kFamilies) {
        hw::Profile profile;
        try {
            profile = hw::Profile::parseFile(
                (devices / (std::string(family.profile) + ".json")).string(), family.profile);
        } catch (const hw::ProfileError& e) {
            std::fprintf(stderr, "kv_make_sound_standards: %s\n", e.what());
            return 1;
        }
        auto has = [&](hw::Component c) { return profile.components.count(c) > 0; };
        std::vector<std::pair<const char*, Output>> sources;
        if (has(hw::Component::Speaker)) sources.emplace_back("speaker", Output::Speaker);
        if (has(hw::Component::Receiver)) sources.emplace_back("receiver", Output::Receiver);
        sources.emplace_back("earphone", Output::Earphone);
        std::vector<std::pair<const char*, Input>> microphones;
        if (has(hw::Component::BottomMicrophone))
            microphones.emplace_back("bottommic", Input::Bottom);
        if (has(hw::Component::TopMicrophone)) microphones.emplace_back("topmic", Input::Top);
        if (has(hw::Component::FrontMicrophone)) microphones.emplace_back("frontmic", Input::Front);
        if (has(hw::Component::BackMicrophone)) microphones.emplace_back("backmic", Input::Back);
        // Pan of the channels: left -1, right +1, dual 0; each channel at min(1, 1 -/+ pan).
        const std::pair<const char*, double> channels[] = {
            {"Left", 0.5}, {"Right", 0.5}, {"Dual", 1.0}};

        os::Value standard = os::Value::object();
        for (int hz : kTones) {
            for (const auto& [mic, input] : microphones) {
                for (const auto& [source, output] : sources) {
                    const double path = std::pow(
                        10.0,
                        audio::AcousticModel::pathGainDb(profile.acoustics, output, input) / 20);
                    for (const auto& [channel, pan] : channels) {
                        for (int step = 1; step <= 10; ++step) {
                            const double volume = step / 10.0;
                            // Where a play starts moves what it reads by a dB at most: MEAN
                            // lies between the readings, within half a dB of each.
                            const double gainDb = 20 * std::log10(volume * pan * path);
                            int low = INT_MAX, high = INT_MIN;
                            for (const auto& levels : unitLevels[hz]) {
                                const int read = mainDecibel(levels, gainDb);
                                low = std::min(low, read);
                                high = std::max(high, read);
                            }
                            standard[std::to_string(hz)][mic][source][channel][os::format(
                                "%.1f", volume)] = {{"MEAN", (low + high) / 2.0}, {"SD", kSd}};
                        }
                    }
                }
            }
        }
        std::filesystem::create_directories(out);
        std::ofstream file(out / (std::string(family.file) + ".json"), std::ios::trunc);
        file << standard.dump() << "\n";
        if (!file) {
            std::fprintf(stderr, "kv_make_sound_standards: cannot write %s\n", family.file);
            return 1;
        }
    }
    return 0;
}
