#pragma once
// How the simulated device sounds to itself. What the players send through the selected output
// (speaker, receiver or a plugged headset's earphones) reaches the selected microphone through a
// path with its own gain, scaled by the system output volume and by the parts' faults, over a
// noise floor (the room, and the microphone's own noise) that is never digital silence:
//
//   input = clip(sum of players) * volume * output gain * path gain * input gain + noise
//
// A player's level is its volume times the pan law (each channel at min(1, 1 -/+ pan), the two
// mixed at half each). A rattling output (fault "distortion") clips at (1 - distortion) of full
// level before its gain. One model per device (hw::Device::service).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "audio/AudioFile.h"
#include "hw/Device.h"

namespace audio {

enum class Output { Speaker, Receiver, Earphone };
enum class Input { Bottom, Front, Back, Top, Headset };

// Part names of the faults and of the profile's acoustic paths ("speaker", "bottomMicrophone").
std::string_view partName(Output output);
std::string_view partName(Input input);

class AcousticModel : public hw::DeviceService {
  public:
    static AcousticModel& current();  // the current device's
    explicit AcousticModel(hw::Device& device);
    void load(const hw::Profile& profile) override;

    // A sound a player sends out: `pcm` (as it plays, already stretched to its rate) whose first
    // frame sounds at clock time `start`.
    using EmissionId = uint64_t;
    EmissionId addEmission(std::shared_ptr<const Pcm> pcm, double start, float volume, float pan);
    void updateEmission(EmissionId id, float volume, float pan);
    void removeEmission(EmissionId id);
    size_t emissionCount() const;

    // The route as the model sees it: the output that plays and the microphone that listens.
    std::optional<Output> currentOutput() const;
    std::optional<Input> currentInput() const;

    // A healthy path's gain in dB (the built-in table, with the profile's `acoustics.paths`).
    double pathGainDb(Output output, Input input) const;
    static double pathGainDb(const hw::Profile::Acoustics& acoustics, Output output, Input input);
    // The amplitude factor from a player at volume 1, pan 0, to the current input: output volume,
    // output fault, path and input fault (0 when any part is dead or missing). Clipping is not in
    // it.
    double toneGain() const;
    // The current input's noise, rms in dBFS (room and self noise, as its faults make them).
    double noiseFloorDb() const;

    // What the current input hears: out.size() samples at `rate` from clock time `start`, in
    // -1 ... 1 (not yet quantised). The noise follows each sample's place in time, or, given
    // `streamSample` (the first sample's index in its capture), its place in the capture: a capture
    // then hears the same noise whenever it runs, so a run does not depend on the date it starts.
    void render(double start, double rate, std::span<float> out,
                std::optional<uint64_t> streamSample = std::nullopt) const;
    // The same quantised to 16 bits (clamped, rounded half away from zero), as a capture takes
    // them: each part is quantised while it is still in the cache.
    void render(double start, double rate, std::span<int16_t> out, uint64_t streamSample) const;

  private:
    struct Emission {
        EmissionId id;
        std::shared_ptr<const Pcm> pcm;
        double start;
        float volume, pan;
    };

    // What a block hears of the route, the device's faults and the profile's acoustics: its
    // levels, worked out again only when one of the three changes.
    struct Listening {
        uint64_t faultsRevision = 0, routeRevision = 0, acousticsRevision = 0;
        bool known = false;
        // The output volume; the output's clipping; the sound's gain from the output to the
        // input; the room's and the microphone's noise levels.
        double volume = 0, outputDistortion = 0, gain = 0, room = 0, self = 0;
    };
    Listening listening() const;
    static double placeAt(double start, double rate, const Emission& e, size_t k);

    // Renders a block in parts of at most kernels::kRun samples: each part's floats, zeroed by
    // `part(from, size)`, hear every sound, the output's level and the noise, then go to
    // `done(from, floats)`.
    template <class Part, class Done>
    void renderParts(double start, double rate, size_t size, std::optional<uint64_t> streamSample,
                     Part&& part, Done&& done) const;

    hw::Device& device_;
    mutable std::mutex listeningMutex_;
    mutable Listening listening_;  // under listeningMutex_
    mutable std::mutex mutex_;
    std::atomic<uint64_t> acousticsRevision_{0};  // bumped under mutex_
    std::vector<Emission> emissions_;
    EmissionId next_ = 1;
    hw::Profile::Acoustics acoustics_;
    // k / rate for the samples of a block, kept across blocks (under the mutex).
    mutable std::vector<double> offsets_;
    mutable double offsetsRate_ = 0;
    // The sounds a block hears and the samples that hear each (a list kept across blocks, under
    // the mutex).
    struct Source {
        const Emission* emission;
        double last;  // the place from which the sound is no longer heard
        size_t begin, end;
    };
    mutable std::vector<Source> sources_;
};

}  // namespace audio
