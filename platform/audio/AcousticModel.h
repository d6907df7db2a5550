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

  private:
    struct Emission {
        EmissionId id;
        std::shared_ptr<const Pcm> pcm;
        double start;
        float volume, pan;
    };

    // What the faults of a route's output and input do to a block, looked up again only when the
    // route or the device's faults change.
    struct RouteFaults {
        uint64_t revision = 0;
        std::optional<Output> output;
        std::optional<Input> input;
        bool known = false;
        double outputGain = 1, outputDistortion = 0, inputGain = 1, inputNoise = 0;
    };
    RouteFaults routeFaults(std::optional<Output> output, std::optional<Input> input) const;

    hw::Device& device_;
    mutable std::mutex faultsMutex_;
    mutable RouteFaults routeFaults_;  // under faultsMutex_
    mutable std::mutex mutex_;
    std::vector<Emission> emissions_;
    EmissionId next_ = 1;
    hw::Profile::Acoustics acoustics_;
    // k / rate for the samples of a block, kept across blocks (under the mutex).
    mutable std::vector<double> offsets_;
    mutable double offsetsRate_ = 0;
};

}  // namespace audio
