#include "audio/AcousticModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "audio/SynthesisKernels.h"
#include "hw/AudioRoute.h"

namespace audio {

namespace {

// Healthy paths at full system volume, in dB from the digital level played to the digital level
// captured. The speaker sits beside the bottom microphone, the receiver beside the front one;
// earphones lying by the phone leak into every microphone, most into the headset's own. With the
// microphones' -26 dBFS at 94 dB SPL, a full-scale sine (-3 dBFS rms) from the speaker reaches the
// bottom microphone at 101 dB SPL, the receiver's the front one at 99, the earphones' the
// headset's microphone at 81.
double builtInPathDb(Output output, Input input) {
    static constexpr std::array<std::array<double, 5>, 3> kTable{{
        // bottom, front, back, top, headset
        {-16, -26, -24, -22, -60},  // speaker
        {-34, -18, -22, -21, -60},  // receiver
        {-40, -42, -42, -42, -36},  // earphone
    }};
    return kTable[static_cast<size_t>(output)][static_cast<size_t>(input)];
}

double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// Band-limited interpolation of a sampled sound at a fractional position: a Blackman-windowed
// sinc of kTaps taps, tabulated at kPhases fractions.
class SincTable {
  public:
    static constexpr int kHalf = 12;
    static constexpr int kTaps = kernels::kTaps;
    static_assert(kTaps == 2 * kHalf);
    static constexpr int kPhases = 512;

    SincTable() {
        for (int p = 0; p <= kPhases; ++p) {
            const double frac = static_cast<double>(p) / kPhases;
            double sum = 0;
            for (int t = 0; t < kTaps; ++t) {
                // Tap t weighs the sample at floor(pos) - kHalf + 1 + t.
                const double x = static_cast<double>(t - kHalf + 1) - frac;
                const double sinc =
                    x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double w = (x + kHalf) / (2.0 * kHalf);  // 0 ... 1 across the window
                const double blackman = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) +
                                        0.08 * std::cos(4 * std::numbers::pi * w);
                weights_[p][t] = static_cast<float>(sinc * blackman);
                sum += weights_[p][t];
            }
            // Unity gain at low frequencies.
            for (int t = 0; t < kTaps; ++t)
                weights_[p][t] = static_cast<float>(weights_[p][t] / sum);
        }
    }

    // The whole sample at or before `pos`: truncation is the floor for the non-negative value,
    // without a call into the library.
    static long baseOf(double pos) { return static_cast<long>(pos + kHalf) - kHalf; }
    // The fraction is in [0, 1): adding a half and truncating rounds it to the nearest phase.
    static size_t phaseOf(double pos, long base) {
        return static_cast<size_t>((pos - static_cast<double>(base)) * kPhases + 0.5);
    }

    // Row p holds phase p's taps.
    const float* rows() const { return weights_[0].data(); }

  private:
    std::array<std::array<float, kTaps>, kPhases + 1> weights_{};
};

// The sound length from which places no longer fit the kernels' 32 bits.
constexpr long kLongSound = 1L << 30;
// The longest render whose samples' times are kept for the next: a capture's block.
constexpr size_t kKeptOffsets = 16384;

const SincTable& sincTable() {
    static const SincTable table;  // constant, made once
    return table;
}

// The microphone's own noise: its electrical floor, plus the hiss of a noisy part, which lifts
// the whole floor (room and self) by `noiseDb`.
double selfNoise(double room, double selfDb, double noiseDb) {
    const double self = std::pow(10.0, selfDb / 20.0);
    const double hiss2 = (room * room + self * self) * (std::pow(10.0, noiseDb / 10.0) - 1);
    return std::sqrt(self * self + hiss2);
}

}  // namespace

// Where sample k of a block from clock time `start` falls in an emission's sound.
double AcousticModel::placeAt(double start, double rate, const Emission& e, size_t k) {
    // The time since the sound's start first: a sample's own time, on a clock far from zero, would
    // round its place by a tenth of a sample at a capture's rates.
    return ((start - e.start) + static_cast<double>(k) / rate) * e.pcm->sampleRate;
}

std::string_view partName(Output output) {
    switch (output) {
        case Output::Speaker:
            return "speaker";
        case Output::Receiver:
            return "receiver";
        case Output::Earphone:
            return hw::kPartEarphone;
    }
    return "";
}

std::string_view partName(Input input) {
    switch (input) {
        case Input::Bottom:
            return "bottomMicrophone";
        case Input::Front:
            return "frontMicrophone";
        case Input::Back:
            return "backMicrophone";
        case Input::Top:
            return "topMicrophone";
        case Input::Headset:
            return hw::kPartHeadsetMicrophone;
    }
    return "";
}

AcousticModel& AcousticModel::current() {
    return hw::Device::current().service<AcousticModel>();
}

AcousticModel::AcousticModel(hw::Device& device) : device_(device) {}

void AcousticModel::load(const hw::Profile& profile) {
    std::lock_guard lock(mutex_);
    acoustics_ = profile.acoustics;
    acousticsRevision_.fetch_add(1, std::memory_order_acq_rel);
}

AcousticModel::EmissionId AcousticModel::addEmission(std::shared_ptr<const Pcm> pcm, double start,
                                                     float volume, float pan) {
    std::lock_guard lock(mutex_);
    EmissionId id = next_++;
    if (pcm && pcm->frames() > 0) emissions_.push_back({id, std::move(pcm), start, volume, pan});
    return id;
}

void AcousticModel::updateEmission(EmissionId id, float volume, float pan) {
    std::lock_guard lock(mutex_);
    for (auto& e : emissions_) {
        if (e.id == id) {
            e.volume = volume;
            e.pan = pan;
        }
    }
}

void AcousticModel::removeEmission(EmissionId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(emissions_, [id](const Emission& e) { return e.id == id; });
}

size_t AcousticModel::emissionCount() const {
    std::lock_guard lock(mutex_);
    return emissions_.size();
}

std::optional<Output> AcousticModel::currentOutput() const {
    auto outputs = device_.audio().outputs();
    if (outputs.empty()) return std::nullopt;
    const std::string& type = outputs.front().type;
    if (type == hw::kPortHeadphones) return Output::Earphone;
    if (type == hw::kPortBuiltInSpeaker && device_.hasComponent(hw::Component::Speaker))
        return Output::Speaker;
    if (type == hw::kPortBuiltInReceiver && device_.hasComponent(hw::Component::Receiver))
        return Output::Receiver;
    return std::nullopt;
}

std::optional<Input> AcousticModel::currentInput() const {
    auto inputs = device_.audio().inputs();
    if (inputs.empty()) return std::nullopt;
    const hw::AudioPort& port = inputs.front();
    if (port.type == hw::kPortHeadsetMic) return Input::Headset;
    if (port.type != hw::kPortBuiltInMic) return std::nullopt;
    const std::pair<const char*, Input> byOrientation[] = {{hw::kOrientationBottom, Input::Bottom},
                                                           {hw::kOrientationFront, Input::Front},
                                                           {hw::kOrientationBack, Input::Back},
                                                           {hw::kOrientationTop, Input::Top}};
    for (const auto& [orientation, input] : byOrientation)
        if (port.dataSource == orientation) return input;
    return std::nullopt;
}

double AcousticModel::pathGainDb(Output output, Input input) const {
    std::lock_guard lock(mutex_);
    return pathGainDb(acoustics_, output, input);
}

double AcousticModel::pathGainDb(const hw::Profile::Acoustics& acoustics, Output output,
                                 Input input) {
    auto out = acoustics.paths.find(std::string(partName(output)));
    if (out != acoustics.paths.end()) {
        auto in = out->second.find(std::string(partName(input)));
        if (in != out->second.end()) return in->second;
    }
    return builtInPathDb(output, input);
}

double AcousticModel::toneGain() const {
    auto output = currentOutput();
    auto input = currentInput();
    if (!output || !input) return 0;
    return device_.audio().outputVolume() * device_.fault(partName(*output)).gain() *
           fromDb(pathGainDb(*output, *input)) * device_.fault(partName(*input)).gain();
}

double AcousticModel::noiseFloorDb() const {
    const Listening levels = listening();
    return 10 * std::log10(levels.room * levels.room + levels.self * levels.self);
}

AcousticModel::Listening AcousticModel::listening() const {
    // Read before what they stand for: a change while it is looked up makes the next block look
    // again.
    const uint64_t faultsRevision = device_.faultsRevision();
    const uint64_t routeRevision = device_.audio().revision();
    const uint64_t acousticsRevision = acousticsRevision_.load(std::memory_order_acquire);
    std::lock_guard lock(listeningMutex_);
    Listening& kept = listening_;
    if (kept.known && kept.faultsRevision == faultsRevision &&
        kept.routeRevision == routeRevision && kept.acousticsRevision == acousticsRevision)
        return kept;
    const auto output = currentOutput();
    const auto input = currentInput();
    const hw::Fault outFault = output ? device_.fault(partName(*output)) : hw::Fault{};
    const hw::Fault inFault = input ? device_.fault(partName(*input)) : hw::Fault{};
    const double outputGain = outFault.gain(), inputGain = inFault.gain();
    const double path = output && input ? fromDb(pathGainDb(*output, *input)) : 0;
    double room, self;
    {
        std::lock_guard acousticsLock(mutex_);
        room = input ? fromDb(acoustics_.ambientDb) * inputGain : 0;
        self = selfNoise(room, acoustics_.selfNoiseDb, inFault.noise);
    }
    kept = {.faultsRevision = faultsRevision,
            .routeRevision = routeRevision,
            .acousticsRevision = acousticsRevision,
            .known = true,
            .volume = device_.audio().outputVolume(),
            .outputDistortion = outFault.distortion,
            .gain = output && input ? outputGain * path * inputGain : 0,
            .room = room,
            .self = self};
    return kept;
}

template <class Part, class Done>
void AcousticModel::renderParts(double start, double rate, size_t size,
                                std::optional<uint64_t> streamSample, Part&& part,
                                Done&& done) const {
    const Listening levels = listening();
    const double volume = levels.volume;
    const double room = levels.room;
    const double self = levels.self;
    const double gain = levels.gain;
    // The room and the microphone's own noise, fixed to the sample's place in time or in its
    // capture.
    const uint64_t firstSample =
        streamSample ? *streamSample
                     : static_cast<uint64_t>(std::llround(std::max(0.0, start) * rate));
    // The sounds are read under the lock, without a copy per block.
    std::lock_guard lock(mutex_);
    const bool sounds = gain > 0 && !emissions_.empty();
    const SincTable& sinc = sincTable();
    // Each sample's time in the block, the same for every block of a capture at this rate (the
    // kernels read up to a run of four past the end). Longer renders work theirs out run by run.
    const bool kept = size <= kKeptOffsets;
    if (sounds && kept && (offsetsRate_ != rate || offsets_.size() < size + 4)) {
        offsetsRate_ = rate;
        offsets_.resize(std::max(offsets_.size(), size + 4));
        for (size_t k = 0; k < offsets_.size(); ++k) offsets_[k] = static_cast<double>(k) / rate;
    }
    // The samples of the block that hear each sound.
    std::vector<Source>& sources = sources_;
    sources.clear();
    for (const Emission& e : emissions_) {
        if (!sounds) break;
        const Pcm& pcm = *e.pcm;
        const double last = static_cast<double>(pcm.frames()) + SincTable::kHalf;
        Source source{.emission = &e, .last = last, .begin = 0, .end = size};
        // The sound's place at sample k never falls as k grows (each step rounds monotonically),
        // so the samples that hear the sound are one run, found by halving.
        const auto firstWhere = [&](size_t from, auto&& reached) {
            size_t lo = from, hi = size;
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                if (reached(placeAt(start, rate, e, mid)))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        if (pcm.sampleRate > 0) {
            source.begin = firstWhere(0, [](double pos) { return pos >= -SincTable::kHalf; });
            source.end = firstWhere(source.begin, [last](double pos) { return pos >= last; });
        }
        sources.push_back(source);
    }

    std::array<double, kernels::kRun> runOffsets;
    for (size_t from = 0; from < size; from += kernels::kRun) {
        const size_t n = std::min(kernels::kRun, size - from);
        float* out = part(from, n);
        // One sound at a time over the part: the sums of each sample keep their order.
        for (const Source& source : sources) {
            const Emission& e = *source.emission;
            const Pcm& pcm = *e.pcm;
            const kernels::Sound sound{
                .first = pcm.channels[0].data(),
                .second = pcm.channels.size() == 1 ? nullptr : pcm.channels[1].data(),
                .size = static_cast<long>(pcm.frames()),
                .left = std::min(1.0f, 1.0f - e.pan),
                .right = std::min(1.0f, 1.0f + e.pan),
                .volume = e.volume};
            const size_t begin = std::max(source.begin, from);
            const size_t end = std::min(source.end, from + n);
            if (begin >= end) continue;
            if (sound.size >= kLongSound) {
                for (size_t k = begin; k < end; ++k) {
                    const double pos = placeAt(start, rate, e, k);
                    if (pos < -SincTable::kHalf || pos >= source.last) continue;
                    const long base = SincTable::baseOf(pos);
                    const long first = base - SincTable::kHalf + 1;
                    const size_t phase = SincTable::phaseOf(pos, base);
                    const float firstValue =
                        kernels::interpolateAt(sinc.rows(), sound.first, sound.size, first, phase);
                    const float value = sound.second == nullptr
                                            ? firstValue * (sound.left + sound.right) * 0.5f
                                            : (firstValue * sound.left +
                                               kernels::interpolateAt(sinc.rows(), sound.second,
                                                                      sound.size, first, phase) *
                                                   sound.right) *
                                                  0.5f;
                    out[k - from] += value * sound.volume;
                }
                continue;
            }
            // The part's samples at once: their places, their taps and their sums. A sample
            // where the sound is not heard gets a zero, which leaves its sum as it was.
            kernels::Placing placing{.start = start,
                                     .offsets = nullptr,
                                     .soundStart = e.start,
                                     .soundRate = pcm.sampleRate,
                                     .last = source.last,
                                     .half = SincTable::kHalf,
                                     .phases = SincTable::kPhases};
            if (kept) {
                placing.offsets = offsets_.data() + begin;
            } else {
                for (size_t i = 0; i < kernels::kRun; ++i)
                    runOffsets[i] = static_cast<double>(begin + i) / rate;
                placing.offsets = runOffsets.data();
            }
            kernels::best().accumulate(placing, sinc.rows(), sound, end - begin,
                                       out + (begin - from));
        }
        if (sounds) {
            kernels::best().level(static_cast<float>(volume), levels.outputDistortion > 0,
                                  static_cast<float>(1.0 - levels.outputDistortion),
                                  static_cast<float>(gain), n, out);
        }
        kernels::best().addNoise(firstSample + from, static_cast<float>(room),
                                 static_cast<float>(self), n, out);
        done(from, out, n);
    }
}

void AcousticModel::render(double start, double rate, std::span<float> out,
                           std::optional<uint64_t> streamSample) const {
    std::fill(out.begin(), out.end(), 0.0f);
    if (!(rate > 0) || out.empty()) return;
    renderParts(
        start, rate, out.size(), streamSample, [out](size_t from, size_t) { return &out[from]; },
        [](size_t, const float*, size_t) {});
}

void AcousticModel::render(double start, double rate, std::span<int16_t> out,
                           uint64_t streamSample) const {
    if (!(rate > 0) || out.empty()) {
        std::fill(out.begin(), out.end(), int16_t{0});
        return;
    }
    // Each part's floats, quantised into `out` as soon as they are made.
    std::array<float, kernels::kRun> floats;
    renderParts(
        start, rate, out.size(), streamSample,
        [&floats](size_t, size_t n) {
            std::fill_n(floats.begin(), n, 0.0f);
            return floats.data();
        },
        [out](size_t from, const float* part, size_t n) {
            kernels::best().quantise(part, n, &out[from]);
        });
}

}  // namespace audio
