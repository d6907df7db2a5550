#pragma once
// Records what the current input hears into a 16-bit WAV file, with level meters. The sound is
// taken from the acoustic model for the clock time that passed, when the meters are updated and
// when the recording stops.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "os/FileDescriptor.h"

namespace audio {

class AudioRecorder {
  public:
    struct Settings {
        double sampleRate = 44100;
        int channels = 1;  // the file's; every channel holds the one input
        int quality = 64;  // the sample-rate converter's quality (0 ... 127); kept, not used
    };
    // Null (and the reason in `error`) for bad settings.
    static std::shared_ptr<AudioRecorder> withURL(const std::filesystem::path& path,
                                                  const Settings& settings,
                                                  std::string* error = nullptr);
    AudioRecorder(std::filesystem::path path, const Settings& settings);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    const std::filesystem::path& url() const { return path_; }
    const Settings& settings() const { return settings_; }

    // Creates the file; false when it cannot be written.
    bool prepareToRecord();
    // False when recording is not allowed or the file cannot be written.
    bool record();
    void pause();
    void stop();
    bool isRecording() const;
    double currentTime() const;  // seconds recorded
    bool deleteRecording();      // only when not recording

    bool isMeteringEnabled() const;
    void setMeteringEnabled(bool enabled);
    // Takes in the sound since the last update and measures it.
    void updateMeters();
    // dBFS of the last update: -160 for silence, 0 for full scale.
    float averagePowerForChannel(int channel) const;
    float peakPowerForChannel(int channel) const;

  private:
    void catchUpLocked(bool measure);
    void finishFileLocked();

    const std::filesystem::path path_;
    const Settings settings_;
    mutable std::mutex mutex_;
    os::FileDescriptor file_;
    off_t fileEnd_ = 0;  // where the next samples go
    uint64_t framesWritten_ = 0;
    bool recording_ = false;
    double renderedTo_ = 0;  // clock time the file has reached
    double recorded_ = 0;    // seconds before the current take
    double takeStart_ = 0;
    bool metering_ = false;
    float average_ = -160, peak_ = -160;
};

}  // namespace audio
