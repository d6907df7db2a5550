// The shipped loudness standards agree with the model: the strict test's plays (tone at double
// speed, each volume step) measured on a healthy device fall within MEAN +- SD, and a worn part
// falls outside.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "AudioTestSupport.h"
#include "DeviceFixture.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "hw/Device.h"
#include "os/Bundle.h"
#include "os/Format.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using audio::AudioSession;

// The pitch detector's level at the bin of `hz` for each 2048-sample block of `samples`.
std::vector<int> detectorLevels(const std::vector<int16_t>& samples, size_t from, size_t to,
                                double hz) {
    constexpr int n = 2048;
    std::vector<float> in(n);
    std::vector<fftwf_complex> out(n / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    const auto bin = static_cast<size_t>(std::lround(hz * n / kvtest::kCaptureRate));
    std::vector<int> levels;
    for (size_t start = from; start + n <= to; start += n) {
        for (int k = 0; k < n; ++k) in[k] = static_cast<float>(samples[start + k]) / 32768.0f;
        fftwf_execute(plan);
        const double re = 2 * out[bin][0], im = 2 * out[bin][1];
        const double power = re * re + im * im;
        levels.push_back(power < 0.00002 ? 0
                                         : static_cast<int>(10 * std::log10(power * 0.5 * 100000)));
    }
    fftwf_destroy_plan(plan);
    return levels;
}

// The value met most often (the strict test's main decibel).
int mostOften(const std::vector<int>& values) {
    std::map<int, int> counts;
    for (int v : values) ++counts[v];
    int best = 0, count = 0;
    for (auto [v, c] : counts) {
        if (c > count) best = v, count = c;
    }
    return best;
}

class SoundStandardsTest : public kvtest::DeviceTest {
  protected:
    AudioSession& session() { return AudioSession::sharedInstance(); }

    os::Value standard(const std::string& family) {
        auto path = os::Sandbox::shared().resourcePath("standards/" + family + ".json");
        EXPECT_TRUE(path);
        return path ? os::parseJSON(*os::file::read(*path)) : os::Value();
    }

    // The tone of `hz`, decoded once for all the plays.
    std::shared_ptr<const audio::Pcm> tone(int hz) {
        auto& decoded = tones_[hz];
        if (!decoded) {
            auto path = os::Bundle::main().resourcePath(os::format("Sound_%ds", hz), "mp3");
            EXPECT_TRUE(path) << hz;
            if (auto pcm = path ? audio::decodeMp3(*path) : std::nullopt)
                decoded = std::make_shared<const audio::Pcm>(std::move(*pcm));
        }
        return decoded;
    }

    // Plays `tone` at double speed through the routed output at system `volume`.
    int mainDecibel(int hz, float volume) {
        session().setOutputVolume(volume);
        kvtest::Recording recording;
        auto pcm = tone(hz);
        if (!pcm) return 0;
        auto player = std::make_shared<audio::AudioPlayer>(pcm);
        player->prepareToPlay();
        player->setEnableRate(true);
        player->setRate(2.0f);
        player->play();
        os::RunLoop::main().runFor(0.55);
        const auto rate = kvtest::kCaptureRate;
        return mostOften(detectorLevels(recording.samples(), static_cast<size_t>(0.05 * rate),
                                        static_cast<size_t>(0.45 * rate), hz));
    }

    // Whether every play of the cases lies within its standard. With `firstOutside`, the plays
    // stop at the first that does not (enough to show that a part fails).
    bool meets(const os::Value& standard, const char* mic, const char* source, bool firstOutside) {
        bool all = true;
        for (int hz : {300, 2000, 8000, 12000}) {
            for (float volume : {0.2f, 0.6f, 1.0f}) {
                const auto& entry =
                    standard[std::to_string(hz)][mic][source]["Dual"][os::format("%.1f", volume)];
                const double mean = entry["MEAN"].get<double>(), sd = entry["SD"].get<double>();
                const int heard = mainDecibel(hz, volume);
                const bool within = mean - sd <= heard && heard <= mean + sd;
                if (!within) {
                    all = false;
                    std::printf("    %d Hz at %.1f: %d dB, standard %.1f +- %.1f\n", hz, volume,
                                heard, mean, sd);
                    if (firstOutside) return false;
                }
            }
        }
        return all;
    }

  private:
    std::map<int, std::shared_ptr<const audio::Pcm>> tones_;
};

TEST_F(SoundStandardsTest, AHealthyDeviceMeetsThemAndAWornPartFails) {
    struct Case {
        const char* name;
        const char* profile;
        const char* family;
        uint32_t options;
        const char* orientation;
        const char* mic;
        const char* source;
        std::function<void(hw::Device&)> wear;
        bool meets;
    };
    auto none = [](hw::Device&) {};
    const Case cases[] = {
        {"speaker", "iphone-15-pro", "test_standard_sound_pro_iphone13",
         audio::kOptionDefaultToSpeaker, hw::kOrientationBottom, "bottommic", "speaker", none,
         true},
        {"receiver", "iphone-15-pro", "test_standard_sound_pro_iphone13", 0, hw::kOrientationFront,
         "frontmic", "receiver", none, true},
        {"older iPhone", "iphone-8", "test_standard_sound_pro_iphone",
         audio::kOptionDefaultToSpeaker, hw::kOrientationBack, "backmic", "speaker", none, true},
        {"weak speaker", "iphone-15-pro", "test_standard_sound_pro_iphone13",
         audio::kOptionDefaultToSpeaker, hw::kOrientationBottom, "bottommic", "speaker",
         [](hw::Device& d) { d.setFault("speaker", {.gainDb = -8}); }, false},
        {"dead receiver", "iphone-15-pro", "test_standard_sound_pro_iphone13", 0,
         hw::kOrientationFront, "frontmic", "receiver",
         [](hw::Device& d) { d.setFault("receiver", {.dead = true}); }, false},
        // The mildest wear of the usual kinds: a torn speaker or earpiece membrane loses 6 dB and
        // more, a port half blocked by lint or dried water 10 dB and more.
        {"torn earpiece membrane", "iphone-15-pro", "test_standard_sound_pro_iphone13", 0,
         hw::kOrientationFront, "frontmic", "receiver",
         [](hw::Device& d) { d.setFault("receiver", {.gainDb = -6}); }, false},
        {"blocked rear microphone port", "iphone-8", "test_standard_sound_pro_iphone",
         audio::kOptionDefaultToSpeaker, hw::kOrientationBack, "backmic", "speaker",
         [](hw::Device& d) { d.setFault("backMicrophone", {.gainDb = -10}); }, false},
        {"worn: rattling speaker", "iphone-8-worn", "test_standard_sound_pro_iphone",
         audio::kOptionDefaultToSpeaker, hw::kOrientationBack, "backmic", "speaker", none, false},
        {"worn: weak bottom microphone", "iphone-8-worn", "test_standard_sound_pro_iphone", 0,
         hw::kOrientationBottom, "bottommic", "receiver", none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice(c.profile);
        session().setRecordPermission(audio::RecordPermission::Granted);
        c.wear(device());
        kvtest::routeAudio(c.options, c.orientation);
        EXPECT_EQ(meets(standard(c.family), c.mic, c.source, !c.meets), c.meets);
    }
}

}  // namespace
