/*
 * Captures 16-bit mono blocks on the capture unit's callback, copies them and delivers them on the
 * main queue, and keeps one pitch detector beside the one controller. Nothing here feeds the
 * detector: the delegate gets the blocks and passes them on. The shared controller is configured
 * as it is made, so startAudio can follow directly. mutex_ covers the unit, format and delegate,
 * and bufferMutex_ the render memory, so a getter never waits for a render. Failed steps are
 * logged and, apart from start, stop and render, not reported to the caller.
 */
#include "framework/audio/AudioController.h"

#include "audio/AudioSession.h"
#include "framework/audio/PitchDetector.h"
#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"

// Both members are made lazily under their own lock. The code never holds the two locks together,
// so they have no order to respect.
struct AudioController::Shared {
    std::mutex classLock;  // making the controller
    std::shared_ptr<AudioController> controller;
    std::mutex detectorLock;  // the detector and every hand-over of the two delegates
    std::shared_ptr<PitchDetector> detector;
};

namespace {

void printStatus(int32_t status) {
    if (status != audio::CaptureUnit::kNoErr)
        os::SystemLog::shared().write(os::format("Error: %d\n", status));
}

void printSessionError(bool ok, const audio::SessionError& error) {
    if (!ok) os::SystemLog::shared().write(os::format("%@", error.description));
}

}  // namespace

std::shared_ptr<AudioController::Shared> AudioController::makeShared() {
    return std::make_shared<Shared>();
}

// init runs after make_shared, not in the constructor, because initialize calls weak_from_this,
// which is empty until a shared_ptr owns the object. The lock is held through init, so a second
// caller cannot get a half-configured controller.
std::shared_ptr<AudioController> AudioController::sharedAudioManager() {
    Shared& shared = os::shared<Shared>();
    std::lock_guard lock(shared.classLock);
    if (!shared.controller) {
        shared.controller = std::make_shared<AudioController>();
        shared.controller->init();
    }
    return shared.controller;
}

// The controller is fetched before detectorLock is taken, since fetching it takes classLock. The
// detector keeps the sample rate read on the first call; a later change of the controller's format
// does not reach it.
std::shared_ptr<PitchDetector> AudioController::sharedPitchDetectorWithDelegate(
    const std::shared_ptr<PitchDetectorDelegate>& delegate) {
    auto controller = sharedAudioManager();
    Shared& shared = os::shared<Shared>();
    std::lock_guard lock(shared.detectorLock);
    if (!shared.detector) {
        shared.detector = PitchDetector::initWithSampleRate_lowBoundFreq_hiBoundFreq_andDelegate(
            static_cast<float>(controller->audioFormat().sampleRate), 10, 15000, delegate);
    }
    shared.detector->setFocusedPitch(0);
    shared.detector->setDelegate(delegate);
    // A delegate that does not implement AudioControllerDelegate casts to null here, which clears
    // the controller's delegate instead of keeping the previous one. Both sides hold it weakly, so
    // the caller must keep it alive.
    controller->setDelegate(std::dynamic_pointer_cast<AudioControllerDelegate>(delegate));
    return shared.detector;
}

// Stopping comes first so that capture ends before the delegates go. Blocks already queued for the
// main thread then find no delegate and are dropped. The detector itself is kept for the next
// user.
void AudioController::releaseDelegate() {
    sharedAudioManager()->stopAudio();
    sharedPitchDetectorWithDelegate(nullptr);
}

AudioController::AudioController() = default;

AudioController::~AudioController() = default;

void AudioController::init() {
    setRioUnit(audio::CaptureUnit::make());
    initialize();
}

// A failed step is logged and the next one still runs, so returning from here does not prove that
// capture is ready; the status from startAudio tells more. Without a unit it stops before touching
// the format, the session or the block memory.
void AudioController::initialize() {
    auto unit = rioUnit();
    if (!unit) {
        printStatus(audio::CaptureUnit::kErrInvalidParameter);
        return;
    }
    auto& log = os::SystemLog::shared();
    printStatus(unit->enableIO(audio::Scope::Input, audio::kInputElement, true));

    const audio::StreamFormat format = audio::int16MonoFormat(kSampleRate);
    setAudioFormat(format);
    log.write(os::format("  Sample Rate:         %10.0f", format.sampleRate));
    log.write(os::format("  Format ID:           %10u", format.formatID));
    log.write(os::format("  Format Flags:        %10X", format.formatFlags));
    log.write(os::format("  Frames per Packet:   %10u", format.framesPerPacket));
    log.write(os::format("  Channels per Frame:  %10u", format.channelsPerFrame));
    log.write(os::format("  Bits per Channel:    %10u", format.bitsPerChannel));
    log.write(os::format("  Bytes per Packet:    %10u", format.bytesPerPacket));
    log.write(os::format("  Bytes per Frame:     %10u", format.bytesPerFrame));

    // The input element's output scope is where captured samples leave the unit; the output
    // element's input scope is where samples for playback enter it. Both get the same format.
    printStatus(unit->setStreamFormat(audio::Scope::Output, audio::kInputElement, format));
    printStatus(unit->setStreamFormat(audio::Scope::Input, audio::kOutputElement, format));

    // The controller owns the unit and the unit holds this callback, so a strong capture would
    // form a cycle and neither would be freed. Once the controller is gone the callback renders
    // nothing and reports success.
    std::weak_ptr<AudioController> weak = weak_from_this();
    printStatus(unit->setInputCallback([weak](audio::CaptureUnit& u, double, uint32_t frames) {
        auto self = weak.lock();
        return self ? self->inputCallback(u, frames) : audio::CaptureUnit::kNoErr;
    }));
    (void)unit->setShouldAllocateBuffer(audio::Scope::Output, audio::kInputElement, false);

    auto& session = audio::AudioSession::sharedInstance();
    audio::SessionError error;
    printSessionError(session.setMode(audio::Mode::Default, &error), error);
    printSessionError(session.setPreferredInputNumberOfChannels(1, &error), error);
    printSessionError(session.setCategory(audio::Category::PlayAndRecord, 0, &error), error);
    // This is a preference, not a promise: 0.0025 s at 352,800 samples per second would be 882
    // frames, but the callback works with whatever frame count it is given.
    printSessionError(session.setPreferredIOBufferDuration(kIOBufferDuration, &error), error);
    printSessionError(session.setActive(true, &error), error);

    printStatus(unit->initialize());
    // The lock waits for a render in progress before its memory goes. Swapping with an empty
    // vector frees the capacity, which clear() would keep.
    std::lock_guard lock(bufferMutex_);
    std::vector<int16_t>().swap(bufferData_);
}

// rioUnit() returns its own reference, so mutex_ is free again before the unit is called. A
// missing unit is reported as uninitialized.
int32_t AudioController::startAudio() {
    auto unit = rioUnit();
    const int32_t status = unit ? unit->start() : audio::CaptureUnit::kErrUninitialized;
    printStatus(status);
    return status;
}

int32_t AudioController::stopAudio() {
    auto unit = rioUnit();
    const int32_t status = unit ? unit->stop() : audio::CaptureUnit::kErrUninitialized;
    printStatus(status);
    return status;
}

// Runs on the unit's callback. bufferMutex_ is held over both the render and the copy, so
// initialize cannot free the memory under them. A failed render returns its status and queues
// nothing.
int32_t AudioController::inputCallback(audio::CaptureUnit& unit, uint32_t frames) {
    AudioSamples block;
    {
        std::lock_guard lock(bufferMutex_);
        // The buffer only grows, so it can be longer than the current block: after one of 1,024
        // frames, a block of 882 renders into the first 882 entries and only those are copied.
        if (bufferData_.size() < frames) bufferData_.resize(frames);
        const int32_t status = unit.render(audio::kInputElement, frames, bufferData_.data());
        printStatus(status);
        if (status != audio::CaptureUnit::kNoErr) return status;
        // The receiver may hold the block past this callback (and queue it on), so it gets a
        // copy of its own.
        block = std::make_shared<const std::vector<int16_t>>(bufferData_.begin(),
                                                             bufferData_.begin() + frames);
    }
    // The delegate is looked up at delivery, not at capture, so a change made meanwhile also
    // applies to blocks already queued. The weak reference keeps a waiting block from prolonging
    // the controller's life.
    std::weak_ptr<AudioController> weak = weak_from_this();
    os::Queue::main().async([weak, block, frames] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate())
            delegate->receivedAudioSamples_length(block, static_cast<int32_t>(frames));
    });
    return audio::CaptureUnit::kNoErr;
}

std::shared_ptr<audio::CaptureUnit> AudioController::rioUnit() const {
    std::lock_guard lock(mutex_);
    return rioUnit_;
}

void AudioController::setRioUnit(std::shared_ptr<audio::CaptureUnit> unit) {
    std::lock_guard lock(mutex_);
    rioUnit_ = std::move(unit);
}

audio::StreamFormat AudioController::audioFormat() const {
    std::lock_guard lock(mutex_);
    return audioFormat_;
}

void AudioController::setAudioFormat(const audio::StreamFormat& format) {
    std::lock_guard lock(mutex_);
    audioFormat_ = format;
}

// Gives a strong reference that keeps the delegate alive while the caller uses it, or null when
// none is set or it has been destroyed.
std::shared_ptr<AudioControllerDelegate> AudioController::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void AudioController::setDelegate(std::weak_ptr<AudioControllerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}
