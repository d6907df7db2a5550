// Writes the loudness standards of the strict audio test from the acoustic model, one file per
// device family, so that a healthy device meets them and a worn part fails them:
//   kv_make_sound_standards <devices folder> <standards folder>
//
// For each tone, microphone, sound source, channel and volume step, MEAN is the level the strict
// test measures on a healthy device of the family: the tone file's amplitude through the model's
// path at that system volume and pan, as the pitch detector reports it (a 2048-point FFT without
// a window at 352,800 samples per second, at the tone's nearest bin: 10 log10(|X|^2 * 0.5e5) with
// X twice the plain transform). SD is the band a healthy device stays within.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "audio/AcousticModel.h"
#include "hw/Profile.h"
#include "os/Format.h"
#include "os/Value.h"

namespace {

using audio::Input;
using audio::Output;

constexpr double kToneAmplitude = 0.5;  // as tools/tones makes them
constexpr double kCaptureRate = 352800;
constexpr int kFftSize = 2048;
constexpr double kSd = 3.0;
constexpr int kTones[] = {300, 2000, 8000, 12000};

struct Family {
    const char* file;     // resources/standards/<file>.json
    const char* profile;  // the healthy device that stands for the family
};
constexpr Family kFamilies[] = {{"test_standard_sound_pro_iphone", "iphone-8"},
                                {"test_standard_sound_pro_iphone13", "iphone-15-pro"},
                                {"test_standard_sound_pro_ipad", "ipad-air-wifi"}};

// The detector's level of a tone of amplitude `a` at `hz`.
double detectorLevel(double a, double hz) {
    const double bin = hz * kFftSize / kCaptureRate;
    const double c = std::round(bin);
    const double d = bin - c;
    const double gain = std::abs(d) < 1e-12 ? kFftSize
                                            : std::sin(std::numbers::pi * d) /
                                                  std::sin(std::numbers::pi * d / kFftSize);
    const double x = a * std::abs(gain);  // |X| with X twice the transform: 2 * a/2 * |D|
    return 10 * std::log10(x * x * 0.5 * 100000);
}

struct Named {
    const char* name;
    int value;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: kv_make_sound_standards <devices folder> <standards folder>\n");
        return 2;
    }
    const std::filesystem::path devices = argv[1], out = argv[2];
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
                            const double level =
                                detectorLevel(kToneAmplitude * volume * pan * path, hz);
                            standard[std::to_string(hz)][mic][source][channel]
                                    [os::format("%.1f", volume)] = {
                                        {"MEAN", std::round(level * 10) / 10}, {"SD", kSd}};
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
