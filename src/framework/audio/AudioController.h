#pragma once
// The one shared microphone capture unit. It configures the platform's input/output unit and the
// audio session for 16-bit mono samples at 352,800 per second and hands each captured block to its
// delegate on the main thread. The shared pitch detector lives beside it: a user takes both with
// sharedPitchDetectorWithDelegate, calls initialize and startAudio, feeds the detector from its
// deliveries, and gives both back with releaseDelegate (which stops the unit).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/CaptureUnit.h"

class PitchDetector;
class PitchDetectorDelegate;

// A captured block; it stays valid for as long as a receiver holds it.
using AudioSamples = std::shared_ptr<const std::vector<int16_t>>;

class AudioControllerDelegate {
  public:
    virtual ~AudioControllerDelegate() = default;
    // One captured block of `length` frames, on the main thread.
    virtual void receivedAudioSamples_length(const AudioSamples& samples, int32_t length) = 0;
};

class AudioController : public std::enable_shared_from_this<AudioController> {
  public:
    static constexpr double kSampleRate = 352800.0;  // 8 x 44100
    static constexpr double kIOBufferDuration = 0.0025;

    // The controller and the shared detector of one launch, with the locks that guard them.
    struct Shared;
    static std::shared_ptr<Shared> makeShared();

    // The one controller, made on first use.
    static std::shared_ptr<AudioController> sharedAudioManager();
    // The one shared detector (made on first use at the capture rate, bounds 10 and 15000 Hz).
    // Every call clears the focused pitch and makes `delegate` the delegate of the detector and,
    // when it also receives blocks, of the controller; null clears both.
    static std::shared_ptr<PitchDetector> sharedPitchDetectorWithDelegate(
        const std::shared_ptr<PitchDetectorDelegate>& delegate);
    // Stops the shared controller and clears both delegates.
    static void releaseDelegate();

    AudioController();
    ~AudioController();
    AudioController(const AudioController&) = delete;
    AudioController& operator=(const AudioController&) = delete;

    // Finds the capture unit, then initialize().
    void init();
    // Reapplies the unit's and the session's whole configuration and lets go of the block memory.
    void initialize();
    int32_t startAudio();
    int32_t stopAudio();

    std::shared_ptr<audio::CaptureUnit> rioUnit() const;
    void setRioUnit(std::shared_ptr<audio::CaptureUnit> unit);
    audio::StreamFormat audioFormat() const;
    void setAudioFormat(const audio::StreamFormat& format);
    std::shared_ptr<AudioControllerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<AudioControllerDelegate> delegate);

  private:
    int32_t inputCallback(audio::CaptureUnit& unit, uint32_t frames);

    mutable std::mutex mutex_;  // guards the fields below but the block memory
    std::shared_ptr<audio::CaptureUnit> rioUnit_;
    audio::StreamFormat audioFormat_;
    std::weak_ptr<AudioControllerDelegate> delegate_;

    // The block the input callback renders into: made on first use, reused, let go by initialize.
    std::mutex bufferMutex_;
    std::vector<int16_t> bufferData_;
};
