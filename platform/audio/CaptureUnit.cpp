#include "audio/CaptureUnit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "audio/AcousticModel.h"
#include "audio/AudioSession.h"
#include "os/Clock.h"
#include "os/Queue.h"

namespace audio {

StreamFormat int16MonoFormat(double rate) {
    return {rate, kFormatLinearPCM, kFormatFlagIsSignedInteger | kFormatFlagIsPacked, 2, 1, 2, 1,
            16};
}

struct CaptureUnit::Core {
    explicit Core(CaptureUnit& unit) : owner(unit) {}

    CaptureUnit& owner;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool quit = false;
    std::thread thread;

    // Configuration.
    bool inputEnabled = false;
    bool initialized = false;
    StreamFormat captured;  // output scope of the input element
    StreamFormat played;    // input scope of the output element
    // Shared with the blocks that call it: a block takes a reference, not a copy of the function.
    std::shared_ptr<const InputCallback> callback;

    // Running.
    bool running = false;
    uint64_t generation = 0;
    uint32_t frames = 0;
    double rate = 0;
    double startClock = 0;
    double nextSample = 0;

    // Main only. The pacer ends itself at the first tick after a stop or the unit's end; a stop
    // on main ends it at once.
    std::weak_ptr<os::Timer> pacer;

    // The block being handed over (by the thread that delivers it only).
    std::vector<int16_t> block;
    // The thread inside the callback, if any: only it may take the block.
    std::atomic<std::thread::id> inCallback{};

    void run() {
        for (;;) {
            Job job;
            std::shared_ptr<const InputCallback> callback;
            bool current;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return quit || !jobs.empty(); });
                if (jobs.empty()) return;
                job = jobs.front();
                jobs.pop_front();
                current = running && job.generation == generation;
                callback = this->callback;
            }
            os::RunLoop::main().backgroundWorkStarted(job.work);
            if (current && callback) deliver(job, *callback);
            os::RunLoop::main().endBackgroundWork(job.work);
        }
    }

    void deliver(const Job& job, const InputCallback& callback) {
        // The buffer keeps its size across blocks: no allocation per block.
        block.resize(job.frames);
        // Without permission to record, the microphone gives silence.
        if (AudioSession::sharedInstance().recordPermission() == RecordPermission::Granted) {
            AcousticModel::current().render(job.clockStart, rate, block,
                                            static_cast<uint64_t>(job.sampleTime));
        } else {
            std::fill(block.begin(), block.end(), int16_t{0});
        }
        inCallback = std::this_thread::get_id();
        callback(owner, job.sampleTime, job.frames);
        inCallback = std::thread::id();
    }
};

std::shared_ptr<CaptureUnit> CaptureUnit::make() {
    return std::make_shared<CaptureUnit>();
}

CaptureUnit::CaptureUnit() : core_(std::make_shared<Core>(*this)) {
    // Queued execution hands the blocks over from the pacer instead.
    if (os::executionMode() == os::ExecutionMode::Queued) return;
    // The thread holds the core too, so that a unit let go inside its own callback ends cleanly.
    core_->thread = std::thread([core = core_] { core->run(); });
}

CaptureUnit::~CaptureUnit() {
    {
        std::lock_guard lock(core_->mutex);
        core_->running = false;
        core_->quit = true;
        ++core_->generation;
    }
    core_->wake.notify_all();
    if (core_->thread.get_id() == std::this_thread::get_id()) {
        // Let go from inside the callback: the thread ends by itself after it returns.
        core_->thread.detach();
    } else if (core_->thread.joinable()) {
        core_->thread.join();
    }
    if (auto pacer = core_->pacer.lock(); pacer && os::isMainThread()) pacer->invalidate();
}

int32_t CaptureUnit::enableIO(Scope scope, uint32_t element, bool enable) {
    if (element == kOutputElement && scope == Scope::Output) return kNoErr;  // playing is always on
    if (element != kInputElement || scope != Scope::Input) return kErrInvalidElement;
    std::lock_guard lock(core_->mutex);
    core_->inputEnabled = enable;
    return kNoErr;
}

int32_t CaptureUnit::setStreamFormat(Scope scope, uint32_t element, const StreamFormat& format) {
    const StreamFormat wanted = int16MonoFormat(format.sampleRate);
    if (!(format.sampleRate >= 8000 && format.sampleRate <= 768000) || format != wanted)
        return kErrFormatNotSupported;
    std::lock_guard lock(core_->mutex);
    if (element == kInputElement && scope == Scope::Output) {
        core_->captured = format;
    } else if (element == kOutputElement && scope == Scope::Input) {
        core_->played = format;
    } else {
        return kErrInvalidElement;
    }
    return kNoErr;
}

StreamFormat CaptureUnit::streamFormat(Scope scope, uint32_t element) const {
    std::lock_guard lock(core_->mutex);
    if (element == kInputElement && scope == Scope::Output) return core_->captured;
    if (element == kOutputElement && scope == Scope::Input) return core_->played;
    return {};
}

int32_t CaptureUnit::setInputCallback(InputCallback callback) {
    std::lock_guard lock(core_->mutex);
    core_->callback =
        callback ? std::make_shared<const InputCallback>(std::move(callback)) : nullptr;
    return kNoErr;
}

int32_t CaptureUnit::setShouldAllocateBuffer(Scope scope, uint32_t element, bool) {
    return element == kInputElement && scope == Scope::Output ? kNoErr : kErrInvalidElement;
}

int32_t CaptureUnit::initialize() {
    std::lock_guard lock(core_->mutex);
    core_->initialized = true;
    return kNoErr;
}

int32_t CaptureUnit::uninitialize() {
    stop();
    std::lock_guard lock(core_->mutex);
    core_->initialized = false;
    return kNoErr;
}

int32_t CaptureUnit::start() {
    AudioSession& session = AudioSession::sharedInstance();
    {
        std::lock_guard lock(core_->mutex);
        if (core_->running) return kNoErr;
        if (!core_->initialized) return kErrUninitialized;
        if (!core_->inputEnabled || !core_->callback || core_->captured.sampleRate <= 0)
            return kErrNoConnection;
    }
    if (!session.isActive() || !session.isRecordingCategory() || session.takeCaptureStartFailure())
        return kErrCannotStart;
    double period = 0;
    std::weak_ptr<Core> weak = core_;
    {
        std::lock_guard lock(core_->mutex);
        core_->rate = core_->captured.sampleRate;
        const double frames = std::round(session.ioBufferDuration() * core_->rate);
        core_->frames = static_cast<uint32_t>(std::clamp(frames, 1.0, double{kMaxFramesPerBlock}));
        core_->running = true;
        ++core_->generation;
        core_->startClock = os::Clock::shared().now();
        core_->nextSample = 0;
        period = core_->frames / core_->rate;
    }
    os::runOnMain([weak, period] {
        auto core = weak.lock();
        if (!core) return;
        uint64_t generation;
        {
            std::lock_guard lock(core->mutex);
            if (!core->running) return;
            generation = core->generation;
        }
        core->pacer = os::Timer::repeating(period, [weak, generation](os::Timer& timer) {
            auto core = weak.lock();
            if (!core) return timer.invalidate();
            const bool queued = !core->thread.joinable();
            Job job{};
            std::shared_ptr<const InputCallback> callback;
            {
                std::lock_guard lock(core->mutex);
                if (!core->running || core->generation != generation) return timer.invalidate();
                // Block n covers the clock from the start plus n blocks; it is due at its end.
                job = Job{generation, core->startClock + core->nextSample / core->rate,
                          core->nextSample, core->frames, 0};
                core->nextSample += core->frames;
                if (queued) {
                    callback = core->callback;
                } else {
                    job.work = os::RunLoop::main().beginBackgroundWork("audio capture block");
                    core->jobs.push_back(job);
                }
            }
            if (!queued) {
                core->wake.notify_one();
            } else if (callback) {
                // The client gets the block as from a capture thread.
                os::RunLoop::BackgroundTurn turn;
                core->deliver(job, *callback);
            }
        });
    });
    return kNoErr;
}

int32_t CaptureUnit::stop() {
    {
        std::lock_guard lock(core_->mutex);
        if (!core_->running) return kNoErr;
        core_->running = false;
        ++core_->generation;
    }
    // The pacer sees the new generation at its next tick and ends itself; on main it ends now.
    if (auto pacer = core_->pacer.lock(); pacer && os::isMainThread()) pacer->invalidate();
    return kNoErr;
}

bool CaptureUnit::isRunning() const {
    std::lock_guard lock(core_->mutex);
    return core_->running;
}

uint32_t CaptureUnit::framesPerBlock() const {
    std::lock_guard lock(core_->mutex);
    return core_->frames;
}

int32_t CaptureUnit::render(uint32_t element, uint32_t frames, int16_t* out) {
    if (element != kInputElement || !out) return kErrInvalidElement;
    // Only the thread inside the callback has a block to give.
    if (core_->inCallback.load() != std::this_thread::get_id()) return kErrCannotStart;
    if (frames > core_->block.size()) return kErrInvalidParameter;
    std::memcpy(out, core_->block.data(), frames * sizeof(int16_t));
    return kNoErr;
}

}  // namespace audio
