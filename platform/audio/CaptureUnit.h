#pragma once
// The input/output unit that captures the microphone: 16-bit signed mono at the rate its format
// asks for, in blocks as long as the session's I/O buffer duration. A repeating timer of the main
// run loop paces the blocks on the clock; each block is rendered from the acoustic model and
// handed to the input callback on the unit's own capture thread, while the run loop counts it as
// background work (so a virtual clock waits for it). In queued execution (os/Queue.h) there is no
// capture thread: the pacer hands each block over on the main thread as it ticks, so blocks reach
// the client in clock order whatever the machine's load. Inside the callback the client takes the
// block with render().
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "os/RunLoop.h"
#include "os/Timer.h"

namespace audio {

inline constexpr uint32_t kFormatLinearPCM = 0x6C70636D;  // 'lpcm'
inline constexpr uint32_t kFormatFlagIsFloat = 0x1;
inline constexpr uint32_t kFormatFlagIsSignedInteger = 0x4;
inline constexpr uint32_t kFormatFlagIsPacked = 0x8;

struct StreamFormat {
    double sampleRate = 0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    bool operator==(const StreamFormat&) const = default;
};

// 16-bit signed packed mono at `rate`: the one capture format the unit takes.
StreamFormat int16MonoFormat(double rate);

enum class Scope { Global, Input, Output };
inline constexpr uint32_t kOutputElement = 0;  // what is played
inline constexpr uint32_t kInputElement = 1;   // what is captured

class CaptureUnit {
  public:
    static constexpr int32_t kNoErr = 0;
    static constexpr int32_t kErrInvalidParameter = -50;
    static constexpr int32_t kErrCannotStart = -10863;
    static constexpr int32_t kErrUninitialized = -10867;
    static constexpr int32_t kErrFormatNotSupported = -10868;
    static constexpr int32_t kErrInvalidElement = -10877;
    static constexpr int32_t kErrNoConnection = -10876;
    static constexpr uint32_t kMaxFramesPerBlock = 16384;

    // The input callback: a block of `frames` frames is ready; `sampleTime` counts the frames
    // captured before it since the start.
    using InputCallback =
        std::function<int32_t(CaptureUnit& unit, double sampleTime, uint32_t frames)>;

    static std::shared_ptr<CaptureUnit> make();
    CaptureUnit();
    ~CaptureUnit();
    CaptureUnit(const CaptureUnit&) = delete;
    CaptureUnit& operator=(const CaptureUnit&) = delete;

    int32_t enableIO(Scope scope, uint32_t element, bool enable);
    int32_t setStreamFormat(Scope scope, uint32_t element, const StreamFormat& format);
    StreamFormat streamFormat(Scope scope, uint32_t element) const;
    int32_t setInputCallback(InputCallback callback);
    int32_t setShouldAllocateBuffer(Scope scope, uint32_t element, bool allocate);
    int32_t initialize();
    int32_t uninitialize();
    // Starts capturing: the unit must be initialised with input enabled and a callback set, and
    // the audio session active in a recording category. Without record permission the blocks are
    // silent.
    int32_t start();
    int32_t stop();
    bool isRunning() const;
    // The frames of each block, from the session's I/O buffer duration (fixed at the start).
    uint32_t framesPerBlock() const;

    // Inside the input callback only: copies the current block's `frames` frames into `out`.
    int32_t render(uint32_t element, uint32_t frames, int16_t* out);

  private:
    struct Job {
        uint64_t generation;
        double clockStart;
        double sampleTime;
        uint32_t frames;
        os::RunLoop::WorkId work;
    };
    struct Core;

    std::shared_ptr<Core> core_;
};

}  // namespace audio
