/*
 * Runs a tracking session whose mesh grows with the time the device spends turning. Session::run
 * checks the hardware and the camera permission, then starts a repeating timer on main; each tick
 * turns the sweep time into a vertex total, rebuilds the patches that changed and publishes a new
 * frame. Results and failures reach the delegate through deliver, on its queue. mutex_ guards the
 * session's state and isn't recursive, so it is released before deliver, pause or a delegate is
 * called. Queued blocks hold the session weakly, so waiting work doesn't keep it alive.
 */
#include "ar/WorldTracking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/CameraSystem.h"
#include "hw/Device.h"
#include "hw/MotionSensors.h"
#include "os/Clock.h"

namespace ar {

namespace {

constexpr int kGridColumns = 32;
constexpr float kGridSpacing = 0.05f;  // metres between neighbouring vertices

bool hasScanner() {
    return hw::Device::current().hasComponent(hw::Component::Lidar);
}

template <typename T>
void putValue(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// One patch of the mesh: `count` vertices on a grid, row by row, with the triangles of the cells
// whose corners are all there.
std::shared_ptr<const MeshAnchor> meshPatch(int index, int count) {
    // Twelve bytes a vertex: three floats of four bytes, the stride given to both sources below.
    auto vertices = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(count) * 12);
    auto normals = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(count) * 12);
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i) * 12;
        // A row spans 31 * 0.05 = 1.55 m and patches start 2 m apart, so neighbours don't overlap.
        // Vertex 33 of patch 1 lies at x = 0.05 + 2 = 2.05, z = 0.05.
        putValue(*vertices, at, static_cast<float>(i % kGridColumns) * kGridSpacing + index * 2.0f);
        putValue(*vertices, at + 4, 0.0f);
        putValue(*vertices, at + 8, static_cast<float>(i / kGridColumns) * kGridSpacing);
        putValue(*normals, at, 0.0f);
        putValue(*normals, at + 4, 1.0f);
        putValue(*normals, at + 8, 0.0f);
    }
    std::vector<uint32_t> indices;
    // Rounded up to count a partly filled last row: 40 vertices make 2 rows.
    const int rows = (count + kGridColumns - 1) / kGridColumns;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < kGridColumns; ++c) {
            const uint32_t a = static_cast<uint32_t>(r * kGridColumns + c), b = a + 1,
                           d = a + kGridColumns, e = d + 1;
            // e is the highest of the four corners, so testing it covers them all. With 40
            // vertices the second row holds 8, which gives 7 cells and 14 triangles.
            if (static_cast<int>(e) >= count) continue;
            // This winding makes both triangles face +y, in agreement with the normals.
            indices.insert(indices.end(), {a, d, b, b, d, e});
        }
    }
    auto faces = std::make_shared<std::vector<uint8_t>>(indices.size() * 4);
    // Below 34 vertices no cell is complete and the patch has no faces; the copy is skipped then
    // because memcpy must not be given null pointers, even for zero bytes.
    if (!indices.empty()) std::memcpy(faces->data(), indices.data(), faces->size());
    MeshGeometry g;
    g.vertices = {vertices, VertexFormat::Float3, count, 0, 12};
    g.normals = {normals, VertexFormat::Float3, count, 0, 12};
    g.faces = {faces, static_cast<int>(indices.size() / 3), 4, 3, PrimitiveType::Triangle};
    return std::make_shared<const MeshAnchor>("mesh-" + std::to_string(index), std::move(g));
}

}  // namespace

bool WorldTrackingConfiguration::isSupported() {
    return hw::Device::current().hasComponent(hw::Component::BackCamera);
}

bool WorldTrackingConfiguration::supportsSceneReconstruction(SceneReconstruction reconstruction) {
    return reconstruction == SceneReconstruction::None || hasScanner();
}

Session::~Session() {
    if (os::isMainThread()) timer_.reset();
}

void Session::setDelegate(std::weak_ptr<SessionDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void Session::setDelegateQueue(std::shared_ptr<os::Queue> queue) {
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
}

void Session::run(const WorldTrackingConfiguration& configuration, uint32_t options) {
    int failure = 0;
    const auto access = camera::CameraSystem::shared().authorizationStatus();
    if (!WorldTrackingConfiguration::isSupported() ||
        !WorldTrackingConfiguration::supportsSceneReconstruction(configuration.sceneReconstruction))
        failure = kErrorUnsupportedConfiguration;
    else if (access == camera::AuthorizationStatus::NotDetermined) {
        // Nothing starts yet: the answer calls run again with these same arguments.
        askForCamera(configuration, options);
        return;
    } else if (access != camera::AuthorizationStatus::Authorized)
        failure = kErrorCameraUnauthorized;
    if (failure) {
        // Stopped first, so the session no longer counts as running on account of this run when
        // the delegate hears of the failure.
        pause();
        deliver(
            [failure](SessionDelegate& d, Session& s) { d.session_didFailWithError(s, failure); });
        return;
    }
    const hw::Profile::DepthScanner spec = hw::Device::current().profile().depth;
    {
        std::lock_guard lock(mutex_);
        configuration_ = configuration;
        startDelay_ = spec.startDelay;
        verticesPerSecond_ = spec.verticesPerSecond;
        verticesPerAnchor_ = spec.verticesPerAnchor;
        maxVertices_ = spec.maxVertices;
        // Either option drops the whole mesh. The three go together: vertices_ says how much
        // anchors_ holds, and scanned_ sets how much it should hold. Without an option, a run
        // after a pause carries on from the old mesh.
        if (options & (RemoveExistingAnchors | ResetTracking)) {
            scanned_ = 0;
            vertices_ = 0;
            anchors_.clear();
        }
        // A running session takes the new settings from its next tick and keeps its timer; a
        // second one would count sweep time twice.
        if (running_) return;
        running_ = true;
        ++serial_;
    }
    os::runOnMain([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // If a pause slips in before this block, the timer is still made, but its first firing
        // finds the session stopped and invalidates it.
        self->timer_ = os::Timer::repeating(kFrameInterval, [weak](os::Timer& timer) {
            auto s = weak.lock();
            if (!s || !s->isRunning()) return timer.invalidate();
            s->tick();
        });
    });
}

void Session::askForCamera(const WorldTrackingConfiguration& configuration, uint32_t options) {
    uint64_t asked;
    {
        std::lock_guard lock(mutex_);
        // Incremented before use, so a ticket is never the 0 that stands for no waiting run. If
        // two runs ask in turn with tickets 1 and 2, only the answer to 2 still matches.
        asked = ++serial_;
        awaitingCamera_ = asked;
    }
    // The system asks the person first; the answer runs the session again (or fails it), unless
    // it was paused or run anew meanwhile.
    camera::CameraSystem::shared().requestAccess(
        [weak = weak_from_this(), configuration, options, asked](bool) {
            os::runOnMain([weak, configuration, options, asked] {
                auto self = weak.lock();
                if (!self) return;
                {
                    std::lock_guard lock(self->mutex_);
                    if (self->awaitingCamera_ != asked) return;
                    self->awaitingCamera_ = 0;
                }
                // The answer itself is ignored: run reads the permission afresh and either starts
                // or reports the failure. It takes the mutex, hence the scope closed above.
                self->run(configuration, options);
            });
        });
}

void Session::pause() {
    {
        std::lock_guard lock(mutex_);
        // Cleared even when the session isn't running, so that a pause also withdraws a run still
        // waiting for the camera answer.
        awaitingCamera_ = 0;
        if (!running_) return;
        running_ = false;
    }
    os::runOnMain([weak = weak_from_this()] {
        // Checked again on main, since a run may have followed the pause and still need the timer.
        if (auto self = weak.lock(); self && !self->isRunning()) self->timer_.reset();
    });
}

bool Session::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::shared_ptr<const Frame> Session::currentFrame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

void Session::tick() {
    // Read at each tick, so a fault set or lifted in mid-session shows from the next frame.
    const hw::Fault fault = hw::Device::current().fault("lidar");
    // The scanner maps what passes before it: the mesh grows while the phone sweeps the room,
    // not while it lies still.
    const hw::Vector3 turning =
        hw::Device::current().service<hw::Gyroscope>().turningAt(os::Clock::shared().now());
    // The length of the rotation vector, so a turn about any axis counts.
    const bool sweeping = std::hypot(turning.x, turning.y, turning.z) >= kSweepingRate;
    std::vector<std::shared_ptr<const Anchor>> added, updated;
    auto frame = std::make_shared<Frame>();
    frame->timestamp = os::Clock::shared().now();
    {
        std::lock_guard lock(mutex_);
        if (sweeping) scanned_ += kFrameInterval;
        int target = 0;
        const bool mesh = configuration_.sceneReconstruction != SceneReconstruction::None;
        if (mesh && hasScanner() && !fault.dead && scanned_ > startDelay_) {
            // At 1000 vertices a second, gain 1 and a delay of 0.5 s, 2.5 s of sweeping give 2000
            // vertices.
            const double grown = verticesPerSecond_ * fault.gain() * (scanned_ - startDelay_);
            // Capped while still a double, so a huge product can't overflow the int.
            target = static_cast<int>(std::min<double>(maxVertices_, std::floor(grown)));
        }
        // The mesh only grows here: a lower target, as after the gain drops, leaves it as it is.
        if (target > vertices_) {
            // The lower bound also keeps a profile value of zero out of the division below.
            const int per = std::max(16, verticesPerAnchor_);
            const int before = static_cast<int>(anchors_.size());
            const int needed = (target + per - 1) / per;
            for (int i = 0; i < needed; ++i) {
                // Going from 2000 to 3200 vertices at 1500 a patch needs 3 patches of 1500, 1500
                // and 200. They had 1500, 500 and 0, so the first stays, the second is updated and
                // the third is added.
                const int count = std::min(per, target - i * per);
                const int had = std::min(per, std::max(0, vertices_ - i * per));
                if (i < before && had == count) continue;  // a full patch stays as it was
                auto patch = meshPatch(i, count);
                if (i < before) {
                    // Replaced by a new object, not edited: earlier frames share the old patch and
                    // must keep what they showed.
                    anchors_[static_cast<size_t>(i)] = patch;
                    updated.push_back(patch);
                } else {
                    anchors_.push_back(patch);
                    added.push_back(patch);
                }
            }
            vertices_ = target;
        }
        frame->anchors = anchors_;
        frame_ = frame;
    }
    // Anchor changes are queued ahead of the frame that contains them.
    if (!added.empty())
        deliver([added](SessionDelegate& d, Session& s) { d.session_didAddAnchors(s, added); });
    if (!updated.empty())
        deliver(
            [updated](SessionDelegate& d, Session& s) { d.session_didUpdateAnchors(s, updated); });
    deliver([frame](SessionDelegate& d, Session& s) { d.session_didUpdateFrame(s, *frame); });
}

void Session::deliver(std::function<void(SessionDelegate&, Session&)> call) {
    std::shared_ptr<os::Queue> queue;
    {
        std::lock_guard lock(mutex_);
        // With no delegate left, nothing is queued.
        if (delegate_.expired()) return;
        queue = queue_;
    }
    auto block = [weak = weak_from_this(), call = std::move(call)] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<SessionDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            // Looked up when the block runs, so a delegate set in the meantime gets the call. The
            // strong reference keeps it alive during the call, which is made unlocked so that it
            // can use the session.
            delegate = self->delegate_.lock();
        }
        if (delegate) call(*delegate, *self);
        // The last references may own the queue this runs on: they go on main.
        if (!os::isMainThread())
            os::Queue::main().async([self = std::move(self), delegate = std::move(delegate)] {});
    };
    if (queue)
        queue->async(std::move(block));
    else
        os::Queue::main().async(std::move(block));
}

}  // namespace ar
