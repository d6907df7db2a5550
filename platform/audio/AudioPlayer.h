#pragma once
// Plays a sound file (mp3) into the acoustic model: prepare, play, pause, stop, volume, pan, a
// rate of 0.5 ... 2.0 that keeps the pitch (when rate changes are enabled), the position in the
// sound and its duration. Time is the clock's: the end of the sound comes as a one-shot timer of
// the main run loop, and the delegate hears of it on main. A file's decoded sound and its
// stretches are shared by every player of it (audio::SoundFiles).
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "audio/AcousticModel.h"
#include "audio/AudioFile.h"
#include "audio/SoundFiles.h"
#include "os/Timer.h"

namespace audio {

class AudioPlayer;

class AudioPlayerDelegate {
  public:
    virtual ~AudioPlayerDelegate() = default;
    // The sound played to its end (not called after stop or pause).
    virtual void audioPlayerDidFinishPlaying_successfully(AudioPlayer&, bool /*flag*/) {}
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
  public:
    // Null (and the reason in `error`) when the file cannot be read or decoded.
    static std::shared_ptr<AudioPlayer> withContentsOfFile(const std::filesystem::path& path,
                                                           std::string* error = nullptr);
    explicit AudioPlayer(std::shared_ptr<const Pcm> pcm);
    explicit AudioPlayer(std::shared_ptr<DecodedSound> sound);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate);

    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;

    float volume() const;
    void setVolume(float volume);  // 0 ... 1
    float pan() const;
    void setPan(float pan);  // -1 (left) ... 1 (right)
    bool enableRate() const;
    void setEnableRate(bool enable);
    float rate() const;
    void setRate(float rate);  // 0.5 ... 2.0; heard only while rate changes are enabled

    double currentTime() const;  // seconds into the sound
    void setCurrentTime(double seconds);
    double duration() const;
    double sampleRate() const;

  private:
    double effectiveRateLocked() const;
    double positionLocked(double now) const;
    std::shared_ptr<const Pcm> stretchedLocked(double rate);
    // Starts sounding from the current position (playing_ already set).
    void startLocked(double now);
    void silenceLocked();
    void finished(uint64_t generation);

    const std::shared_ptr<DecodedSound> sound_;
    const std::shared_ptr<const Pcm> pcm_;  // the sound's own samples
    mutable std::mutex mutex_;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    bool playing_ = false;
    float volume_ = 1, pan_ = 0, rate_ = 1;
    bool enableRate_ = false;
    double position_ = 0;    // seconds into the sound when not playing, or at startClock_
    double startClock_ = 0;  // clock time of position_ while playing
    AcousticModel* model_ = nullptr;
    AcousticModel::EmissionId emission_ = 0;
    uint64_t generation_ = 0;  // counts starts and stops, so an old end does nothing
    os::TimerSlot endTimer_;   // touched on main only
};

}  // namespace audio
