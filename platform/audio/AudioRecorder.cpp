/*
 * Writes a WAV file in step with the clock but only on demand: no thread records, and
 * catchUpLocked renders the time since renderedTo_ when the meters are updated, on pause and at
 * destruction. record() opens the file through prepareToRecord with a header for zero frames,
 * samples follow it at fileEnd_, and finishFileLocked writes the header again with the real count.
 * A pause leaves the file open so that the next record() appends; stop() closes it, and a later
 * record() truncates it.
 */
#include "audio/AudioRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "audio/AcousticModel.h"
#include "audio/AudioSession.h"
#include "os/Clock.h"
#include "os/Sandbox.h"

namespace audio {

namespace {

// WAV numbers are little-endian, so the low byte goes first whatever the host's order: 0x1234
// becomes 34 12.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

std::string header(const AudioRecorder::Settings& s, uint64_t frames) {
    std::string out;
    const auto channels = static_cast<uint32_t>(s.channels);
    const auto rate = static_cast<uint32_t>(std::lround(s.sampleRate));
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(frames * channels * 2, 0xFFFFFFF0u));
    out += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: the header is 44 bytes long, hence
    // 36 plus the data. One second of mono at 44100 Hz has 88200 data bytes and gives 88236.
    put32(out, 36 + data);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<uint16_t>(channels));
    put32(out, rate);
    put32(out, rate * channels * 2);
    put16(out, static_cast<uint16_t>(channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, data);
    return out;
}

// All of `bytes` at `offset`; false when the system refused some of it.
bool writeAt(int fd, const char* bytes, size_t size, off_t offset) {
    for (size_t done = 0; done < size;) {
        const ssize_t n =
            ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        // pwrite may take only part of the bytes, so the loop goes on from `done`. An interrupted
        // call is tried again, and a zero return counts as failure so that the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Amplitude 1 gives 0 dB, 0.5 about -6, and 1e-8 or less the floor of -160, which also keeps zero
// away from the logarithm.
float toDb(double amplitude) {
    return amplitude > 1e-8 ? static_cast<float>(std::max(-160.0, 20 * std::log10(amplitude)))
                            : -160.0f;
}

}  // namespace

std::shared_ptr<AudioRecorder> AudioRecorder::withURL(const std::filesystem::path& path,
                                                      const Settings& settings,
                                                      std::string* error) {
    // The range is written as a negation so that a NaN rate is refused too.
    if (!(settings.sampleRate >= 8000 && settings.sampleRate <= 192000) || settings.channels < 1 ||
        settings.channels > 2 || path.empty()) {
        if (error) *error = "unsupported recorder settings";
        return nullptr;
    }
    return std::make_shared<AudioRecorder>(path, settings);
}

AudioRecorder::AudioRecorder(std::filesystem::path path, const Settings& settings)
    : path_(std::move(path)), settings_(settings) {}

AudioRecorder::~AudioRecorder() {
    std::lock_guard lock(mutex_);
    if (recording_) catchUpLocked(false);
    finishFileLocked();
}

bool AudioRecorder::prepareToRecord() {
    std::lock_guard lock(mutex_);
    if (file_) return true;
    file_ = os::file::openRegular(path_, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file_) return false;
    framesWritten_ = 0;
    const std::string start = header(settings_, 0);
    fileEnd_ = static_cast<off_t>(start.size());
    return writeAt(file_.get(), start.data(), start.size(), 0);
}

bool AudioRecorder::record() {
    if (AudioSession::sharedInstance().recordPermission() != RecordPermission::Granted)
        return false;
    if (!prepareToRecord()) return false;
    std::lock_guard lock(mutex_);
    if (recording_) return true;
    recording_ = true;
    // Starting both at now keeps the time spent paused out of the file and out of currentTime().
    takeStart_ = renderedTo_ = os::Clock::shared().now();
    return true;
}

void AudioRecorder::pause() {
    std::lock_guard lock(mutex_);
    if (!recording_) return;
    catchUpLocked(false);
    recorded_ += renderedTo_ - takeStart_;
    recording_ = false;
}

void AudioRecorder::stop() {
    pause();
    std::lock_guard lock(mutex_);
    finishFileLocked();
}

bool AudioRecorder::isRecording() const {
    std::lock_guard lock(mutex_);
    return recording_;
}

double AudioRecorder::currentTime() const {
    std::lock_guard lock(mutex_);
    return recorded_ + (recording_ ? os::Clock::shared().now() - takeStart_ : 0);
}

bool AudioRecorder::deleteRecording() {
    std::lock_guard lock(mutex_);
    if (recording_) return false;
    finishFileLocked();
    return os::file::remove(path_);
}

bool AudioRecorder::isMeteringEnabled() const {
    std::lock_guard lock(mutex_);
    return metering_;
}

void AudioRecorder::setMeteringEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    metering_ = enabled;
}

void AudioRecorder::updateMeters() {
    std::lock_guard lock(mutex_);
    if (!metering_ || !recording_) return;
    catchUpLocked(true);
}

float AudioRecorder::averagePowerForChannel(int channel) const {
    std::lock_guard lock(mutex_);
    return channel >= 0 && channel < settings_.channels && metering_ ? average_ : -160.0f;
}

float AudioRecorder::peakPowerForChannel(int channel) const {
    std::lock_guard lock(mutex_);
    return channel >= 0 && channel < settings_.channels && metering_ ? peak_ : -160.0f;
}

void AudioRecorder::catchUpLocked(bool measure) {
    const double now = os::Clock::shared().now();
    const auto frames =
        static_cast<size_t>(std::max(0.0, std::floor((now - renderedTo_) * settings_.sampleRate)));
    // Leaves the last meter readings in place and keeps the average from dividing by zero.
    if (frames == 0) return;
    std::vector<float> samples(frames);
    // The noise follows the sample's place in the file, so a recording does not hang on the date.
    AcousticModel::current().render(renderedTo_, settings_.sampleRate, samples, framesWritten_);
    // Moves on by whole frames only, so the fraction cut off by floor is heard next time: 0.01001
    // s at 44100 Hz is 441.441 frames, of which 441 are taken and 0.441 waits.
    renderedTo_ += static_cast<double>(frames) / settings_.sampleRate;
    double sum = 0, peak = 0;
    // Little-endian 16-bit samples, each repeated for every channel; written by place, not
    // appended a byte at a time (a recording runs through here at every meter update).
    const auto channels = static_cast<size_t>(std::max(0, settings_.channels));
    std::vector<char> bytes(frames * channels * 2);
    char* out = bytes.data();
    for (float x : samples) {
        const double clipped = std::clamp(static_cast<double>(x), -1.0, 1.0);
        sum += clipped * clipped;
        peak = std::max(peak, std::abs(clipped));
        // 0.5 * 32767 = 16383.5 rounds to 16384, stored as bytes 00 40; -1 gives -32767.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lround(clipped * 32767)));
        for (size_t c = 0; c < channels; ++c) {
            *out++ = static_cast<char>(v & 0xFF);
            *out++ = static_cast<char>((v >> 8) & 0xFF);
        }
    }
    // Both counters move only after a full write, so the header does not count samples that failed
    // to go out, and the next block is written at the same place.
    if (file_ && writeAt(file_.get(), bytes.data(), bytes.size(), fileEnd_)) {
        fileEnd_ += static_cast<off_t>(bytes.size());
        framesWritten_ += frames;
    }
    if (measure) {
        average_ = toDb(std::sqrt(sum / static_cast<double>(frames)));
        peak_ = toDb(peak);
    }
}

void AudioRecorder::finishFileLocked() {
    if (!file_) return;
    // Has the same length as the header written at the start, so it replaces that one without
    // touching the samples.
    const std::string finished = header(settings_, framesWritten_);
    writeAt(file_.get(), finished.data(), finished.size(), 0);
    file_.close();
}

}  // namespace audio
