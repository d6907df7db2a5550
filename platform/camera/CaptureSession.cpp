/*
 * Runs the camera feed: a repeating timer on the main thread ticks at the camera's frame interval,
 * has the scene drawn when the view or size has changed, and passes each tick to the outputs. An
 * output is given only the session and a time, and fetches the pixels, view or depth map back
 * through the session. Starting and stopping change the state under mutex_ and leave the timer
 * itself to the main thread. Methods here call one another with mutex_ released, since the called
 * ones take it themselves.
 */
#include "camera/CaptureSession.h"

#include <algorithm>
#include <typeinfo>

#include "camera/SceneRenderer.h"
#include "os/Clock.h"

namespace camera {

std::pair<int, int> presetSize(SessionPreset preset) {
    switch (preset) {
        case SessionPreset::Photo:
            return {1440, 1080};
        case SessionPreset::High:
        case SessionPreset::Preset1920x1080:
            return {1920, 1080};
        case SessionPreset::Medium:
            return {480, 360};
        case SessionPreset::Low:
            return {192, 144};
        case SessionPreset::Preset352x288:
            return {352, 288};
        case SessionPreset::Preset640x480:
            return {640, 480};
        case SessionPreset::Preset1280x720:
            return {1280, 720};
    }
    return {1920, 1080};
}

// ---- session ------------------------------------------------------------------------------------

CaptureSession::~CaptureSession() {
    // An output may outlive the session, and its session_ would otherwise point at a destroyed
    // object.
    for (auto& output : outputs_) output->session_ = nullptr;
    if (os::isMainThread()) pacer_.reset();
}

bool CaptureSession::canSetSessionPreset(SessionPreset) const {
    return true;
}

SessionPreset CaptureSession::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

void CaptureSession::setSessionPreset(SessionPreset preset) {
    {
        std::lock_guard lock(mutex_);
        preset_ = preset;
    }
    // Called after the lock is released, since fitDevice reads the camera and the size through
    // methods that take mutex_.
    fitDevice();
}

void CaptureSession::fitDevice() {
    auto d = device();
    if (!d) return;
    auto [w, h] = frameSize();
    d->adoptFormatFor(w, h);
}

bool CaptureSession::canAddInput(const std::shared_ptr<DeviceInput>& input) const {
    std::lock_guard lock(mutex_);
    // One input at a time: the old one has to be removed before another can be added.
    return input && input->device() && !input_;
}

void CaptureSession::addInput(const std::shared_ptr<DeviceInput>& input) {
    if (!canAddInput(input)) return;
    {
        std::lock_guard lock(mutex_);
        input_ = input;
    }
    fitDevice();
}

void CaptureSession::removeInput(const std::shared_ptr<DeviceInput>& input) {
    std::lock_guard lock(mutex_);
    // The timer runs on without an input; its ticks then return before counting or delivering
    // anything.
    if (input_ == input) input_.reset();
}

std::vector<std::shared_ptr<DeviceInput>> CaptureSession::inputs() const {
    std::lock_guard lock(mutex_);
    if (!input_) return {};
    return {input_};
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
    if (!output || output->session_) return false;
    const CaptureOutput& added = *output;
    auto sameKind = [&](const std::shared_ptr<CaptureOutput>& o) {
        const CaptureOutput& present = *o;
        // The dynamic types are compared, so a second video output is refused while a metadata
        // output may join the first.
        return typeid(present) == typeid(added);
    };
    std::lock_guard lock(mutex_);
    if (std::any_of(outputs_.begin(), outputs_.end(), sameKind)) return false;
    // Depth needs a camera with a depth sensor.
    if (dynamic_cast<DepthDataOutput*>(output.get()))
        return input_ && input_->device()->deviceType() == DeviceType::FrontDepth;
    return true;
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
    if (!canAddOutput(output)) return;
    std::lock_guard lock(mutex_);
    output->session_ = this;
    outputs_.push_back(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
    std::lock_guard lock(mutex_);
    auto it = std::find(outputs_.begin(), outputs_.end(), output);
    if (it == outputs_.end()) return;
    output->session_ = nullptr;
    outputs_.erase(it);
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

void CaptureSession::beginConfiguration() {
    std::lock_guard lock(mutex_);
    ++configuring_;
}

void CaptureSession::commitConfiguration() {
    std::lock_guard lock(mutex_);
    configuring_ = std::max(0, configuring_ - 1);
}

void CaptureSession::startRunning() {
    {
        std::lock_guard lock(mutex_);
        if (running_) return;
        running_ = true;
        // Marks timers of earlier runs as stale. If start makes it 1, stop 2 and the next start 3,
        // a timer from the first run still carries 1 and ends itself when it fires, though
        // running_ is true again.
        ++generation_;
    }
    os::runOnMain([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->schedule();
    });
}

void CaptureSession::schedule() {
    auto d = device();
    double interval = d ? d->frameInterval() : 1.0 / 30;
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        // stopRunning may have come before this block reached the main thread.
        if (!running_) return;
        generation = generation_;
    }
    pacer_ = os::Timer::repeating(
        interval, [weak = weak_from_this(), generation, interval](os::Timer& timer) {
            auto self = weak.lock();
            if (!self) return timer.invalidate();
            {
                std::lock_guard lock(self->mutex_);
                if (!self->running_ || self->generation_ != generation) return timer.invalidate();
            }
            // A new frame rate takes effect at the next frame.
            auto d = self->device();
            // The captured interval is the one this timer was made with. When the camera's
            // differs, say 1/15 against 1/30, schedule makes a new timer and this firing delivers
            // no frame.
            if (d && d->frameInterval() != interval) {
                self->schedule();
                return;
            }
            self->tick();
        });
}

void CaptureSession::stopRunning() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        running_ = false;
        ++generation_;
    }
    os::runOnMain([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->pacer_.reset();
    });
}

bool CaptureSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::shared_ptr<CaptureDevice> CaptureSession::device() const {
    std::lock_guard lock(mutex_);
    return input_ ? input_->device() : nullptr;
}

std::pair<int, int> CaptureSession::frameSize() const {
    std::lock_guard lock(mutex_);
    return presetSize(preset_);
}

gfx::Image CaptureSession::latestImage() const {
    std::lock_guard lock(mutex_);
    return image_;
}

uint64_t CaptureSession::frameCount() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::shared_ptr<const PixelBuffer> CaptureSession::currentPixels() const {
    std::lock_guard lock(mutex_);
    return pixels_;
}

SceneView CaptureSession::currentView() const {
    std::lock_guard lock(mutex_);
    return drawnView_.value_or(SceneView{});
}

void CaptureSession::tick() {
    auto d = device();
    if (!d) return;
    const SceneView view = CameraSystem::shared().view(d->position(), d->part());
    const auto size = frameSize();
    bool redraw;
    {
        std::lock_guard lock(mutex_);
        ++frames_;
        // A new preset forces a drawing too, as the same view at another size needs other pixels.
        redraw = !drawnView_ || *drawnView_ != view || drawnSize_ != size;
    }
    // The scene rarely changes between frames: a frame is drawn once and shared until it does.
    if (redraw) {
        // Drawn without the lock, so readers aren't held up meanwhile; the results are then stored
        // together under one lock.
        RenderedFrame frame = renderScene(view, size.first, size.second);
        std::lock_guard lock(mutex_);
        drawnView_ = view;
        drawnSize_ = size;
        pixels_ = frame.pixels;
        image_ = frame.image;
    }
    const double now = os::Clock::shared().now();
    // outputs() returns a copy, so no lock is held while an output calls back into the session,
    // and the list may change during the loop.
    for (auto& output : outputs()) output->frame(*this, now);
}

std::shared_ptr<const PixelBuffer> CaptureSession::currentDepthMap() {
    auto d = device();
    if (!d || d->deviceType() != DeviceType::FrontDepth) return nullptr;
    auto format = d->activeDepthDataFormat();
    if (!format) return nullptr;
    const Scene scene = CameraSystem::shared().scene(d->position());
    // The key holds what the map is drawn from, so a new faceDepth alone makes a new map even with
    // the same view. The view is that of the last drawn frame, which keeps map and picture in
    // step.
    DepthKey key{currentView(), CameraSystem::shared().depthHoles(), *format, scene.faceDepth,
                 scene.backgroundDepth};
    {
        std::lock_guard lock(mutex_);
        if (depthKey_ && *depthKey_ == key) return depthMap_;
    }
    auto map = renderDepth(key.view, key.holes, key.format, key.faceDepth, key.backgroundDepth);
    std::lock_guard lock(mutex_);
    depthKey_ = key;
    depthMap_ = map;
    return map;
}

}  // namespace camera
